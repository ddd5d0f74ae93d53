#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vexlume (on the demo board
# unless told otherwise: bash scripts/run.sh /dev/ttyUSB0:115200).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only what it starts: the window program and the replay tool. The tests
# and benchmarks are built by scripts/test.sh (or scripts/build.sh).
TARGETS="vexlume vexlume-replay" bash scripts/build.sh
# No arguments: the built-in demo board; otherwise they go to the program.
[ $# -gt 0 ] || set -- --demo
exec ./build/vexlume "$@"

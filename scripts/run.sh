#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vexlume (on the demo board
# unless told otherwise: bash scripts/run.sh /dev/ttyUSB0:115200).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only what it starts: the window program and the replay tool, in a folder
# of its own: scripts/test.sh builds build/ with warnings as errors, and the
# two sharing one folder would each rebuild all of it after the other. The
# tests and benchmarks are built by scripts/test.sh (or scripts/build.sh).
BUILD_DIR=build-run TARGETS="vexlume vexlume-replay" bash scripts/build.sh
# No arguments: the built-in demo board; otherwise they go to the program.
[ $# -gt 0 ] || set -- --demo
exec ./build-run/vexlume "$@"

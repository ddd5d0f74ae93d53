#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzzer briefly, then every test.
# The test runner's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" bash scripts/fuzz.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"

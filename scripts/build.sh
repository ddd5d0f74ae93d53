#!/usr/bin/env bash
# Configures and builds everything in build/ (Release with debug info).
#   BUILD_DIR=DIR      build there instead (scripts/run.sh uses build-run/)
#   JOBS=N             parallel jobs (default: every core)
#   VEXLUME_WERROR=ON  warnings fail the build (scripts/test.sh sets it)
#   TARGETS="a b"      build only these targets (default: all)
# Further arguments go to cmake's configure step, e.g. -DVEXLUME_LTO=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXLUME_WERROR="${VEXLUME_WERROR:-OFF}" "$@" >/dev/null
# shellcheck disable=SC2086 # the targets are words
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" ${TARGETS:+--target $TARGETS}

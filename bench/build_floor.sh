#!/usr/bin/env bash
# Builds bench/floor/qt_label.cpp, the bare Qt 6 Widgets label program the
# window benchmarks run beside ours as the floor, into build/qt_floor.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
# shellcheck disable=SC2046 # pkg-config's flags are words
c++ -O2 -fPIC -std=c++20 bench/floor/qt_label.cpp -o build/qt_floor $(pkg-config --cflags --libs Qt6Widgets)
echo build/qt_floor

#!/usr/bin/env bash
# Rewrites tests/golden/NAME.expected.txt from NAME.bin with vexlume-replay,
# after a deliberate change to the receive path or the report. Read the diff
# before committing: a golden file that freezes a fault is worse than none.
# To change the sessions themselves, edit tests/golden/make_sessions.py and
# run it first. BUILD_DIR picks the build folder (default build/); the tool
# is configured and built there when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target vexlume-replay -j 4 >/dev/null
shopt -s nullglob
sessions=(tests/golden/*.bin)
if [ ${#sessions[@]} -eq 0 ]; then
    echo "regen-golden: no sessions in tests/golden" >&2
    exit 1
fi
for bin in "${sessions[@]}"; do
    expected="${bin%.bin}.expected.txt"
    QT_QPA_PLATFORM=offscreen "$build/vexlume-replay" "$bin" >"$expected.tmp"
    mv "$expected.tmp" "$expected"
    echo "wrote $expected"
done
git --no-pager diff --stat -- tests/golden 2>/dev/null || true

#!/usr/bin/env bash
# The cost table in one run: a build before and after a change, with st and
# urxvt beside, each measured the same way by the scripts next to this one:
# resident memory against the bare Qt floor (at start and after a 30 MB
# flood at the default history), CPU and the last picture at a paced 92 KB/s
# and 1 MB/s, and key -> far end alone and under four flooding copies of each
# terminal held to four cores. Prints each script's summary lines under a
# heading; SECONDS_PACED shortens the paced runs (default 10 s, 3 runs).
#
#     DISPLAY=:99 bench/cost_table.sh BEFORE_BINARY AFTER_BINARY [CORES]    CORES: four, e.g. 8-11
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
before="$1"
after="$2"
cores="${3:-0-3}"
paced="${SECONDS_PACED:-10}"
[ -x "$(dirname "$after")/qt_floor" ] || bash "$here/build_floor.sh" >/dev/null

section() { printf '\n== %s\n' "$1"; }

section "memory (MiB; floor = a bare Qt 6 Widgets label program)"
python3 "$here/memory_rss.py" "$before" "$after" --lines 10000 --mb 30
for rate in 92000 1000000; do
    section "paced $rate B/s: CPU and the last picture after the last byte"
    python3 "$here/window_throughput.py" "$before" "$after" --rate "$rate" --seconds "$paced" --only plain \
        --runs 3 --peer st --peer urxvt
done
for build in "$before" "$after"; do
    section "keys alone, $build"
    python3 "$here/key_latency.py" "$build" --keys 30 | grep -v "^echo on screen"
    section "keys under four floods on cores $cores, $build"
    python3 "$here/key_latency.py" "$build" --flood --copies 4 --cpus "$cores" --keys 40
done

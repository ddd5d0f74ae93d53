#!/usr/bin/env bash
# The receive path, one build against another in one run: the receive
# benchmarks of both, interleaved round by round so that both see the same
# machine, then callgrind's instruction counts of the four streams (one
# round each, counted in the benchmark's RunStream).
#   bench/receive_ab.sh OLD_BENCH NEW_BENCH [ROUNDS]
# OLD_BENCH and NEW_BENCH are vexlume_bench programs, e.g. one built from
# the commit before a change in a folder of its own:
#   git clone . /tmp/old && git -C /tmp/old checkout COMMIT &&
#   (cd /tmp/old && TARGETS=vexlume_bench bash scripts/build.sh)
set -euo pipefail
old="$1" new="$2" rounds="${3:-5}"
filter='^BM_(PlainText|ShortScrollingLines|EscapeHeavy|Mixed|PlainTextLogged|MixedLogged|SyncAfterLines/.*)$'
work="$(mktemp -d "${TMPDIR:-/tmp}/receive-ab.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"  # the logged benchmarks write their file here

for ((i = 1; i <= rounds; i++)); do
    for side in old new; do
        "${!side}" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
            awk -F, -v side="$side" 'NR > 1 { gsub(/"/, "", $1); print side "," $1 "," $3 "," $5 }' >> times.csv
    done
done
echo "benchmark: median CPU time of $rounds rounds each (old / new, new as a share of old)"
sort -t, -k2,2 -k1,1 times.csv | awk -F, '
    { key = $2; v[$1 SUBSEP key, ++n[$1 SUBSEP key]] = $3; unit[key] = $4; keys[key] = 1 }
    function median(side, key,   m, i, j, a, t) {
        m = n[side SUBSEP key]
        for (i = 1; i <= m; i++) a[i] = v[side SUBSEP key, i]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    END { for (k in keys) { o = median("old", k); w = median("new", k)
          printf "  %-28s %10.3f %10.3f %s  %5.1f%%\n", k, o, w, unit[k], 100 * w / o } }' | sort

echo "callgrind: instructions in RunStream, one round of each stream (the pump, the screen, the pixels' sync;"
echo "not the stream's making), old / new, new as a share of old"
for stream in PlainText ShortScrollingLines EscapeHeavy Mixed; do
    for side in old new; do
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.$side.$stream" "${!side}" \
            --benchmark_filter="^BM_$stream\$" --benchmark_min_time=0 >/dev/null 2>&1
        callgrind_annotate --inclusive=yes "$work/cg.$side.$stream" 2>/dev/null |
            awk '/receive_bench.cpp:vex::\(anonymous namespace\)::RunStream\(/ && !done { gsub(/,/, "", $1); print $1; done = 1 }' \
            > "$work/ir.$side.$stream"
    done
    awk -v s="$stream" -v o="$(cat "$work/ir.old.$stream")" -v w="$(cat "$work/ir.new.$stream")" \
        'BEGIN { printf "  %-28s %15d %15d  %5.1f%%\n", s, o, w, 100 * w / o }'
done

#!/usr/bin/env bash
# Starts the window program N times in a row against one private Xvfb and
# counts the starts whose window never showed. Each failed start's stderr
# (with the platform plugin's own log) is kept under $OUT.
#   scripts/start_loop.sh [N] [program]     (default 500, build/vexlume)
set -uo pipefail
cd "$(dirname "$0")/.."
n=${1:-500}
prog=${2:-build/vexlume}
OUT=${OUT:-$(mktemp -d /tmp/vexlume-starts.XXXXXX)}
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }; done
disp=:$((200 + RANDOM % 300))
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${disp#:}" ] && break; sleep 0.1; done
export DISPLAY=$disp XDG_CONFIG_HOME=$OUT/config QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.qpa.*=true}
fails=0
start=$(date +%s.%N)
for i in $(seq "$n"); do
    "$prog" >"$OUT/run.log" 2>&1 &
    pid=$!
    shown=0
    for _ in $(seq 100); do
        if xdotool search --onlyvisible --pid "$pid" --name Tessarine >/dev/null 2>&1; then shown=1; break; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rc=$?
    if [ "$shown" != 1 ]; then
        fails=$((fails + 1))
        cp "$OUT/run.log" "$OUT/fail-$i.log"
        echo "start $i: no window (exit $rc): $(grep -m1 vexlume: "$OUT/run.log")"
    fi
done
end=$(date +%s.%N)
echo "$n starts, $fails without a window, $(echo "$end - $start" | bc) s; logs in $OUT"
[ "$fails" = 0 ]

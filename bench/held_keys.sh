#!/usr/bin/env bash
# Held keys from outside: the built program on Xvfb, connected to one end of
# a pseudo-terminal pair; real X key events from xdotool (keydown, a hold,
# keyup) and the far end counting what arrives. A held function key must
# arrive once per hold; a held cursor key repeats.
#
#   bench/held_keys.sh [VEXLUME] [HOLDS] [SECONDS]   (build/vexlume, 20, 3)
# Exit 77 (skipped) when Xvfb, socat or xdotool are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
vexlume=${1:-build/vexlume} holds=${2:-20} hold_s=${3:-3}
source "tests/e2e/xvfb_session.sh"
need_tools Xvfb socat xdotool
open_work held
start_xvfb 1024x600
export XDG_CONFIG_HOME="$work/config"

socat pty,raw,echo=0,link="$work/port" pty,raw,echo=0,link="$work/peer" 2>"$work/socat.log" &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/port" ] && [ -e "$work/peer" ] && break; sleep 0.05; done

"$vexlume" "$work/port:115200" >"$work/vexlume.log" 2>&1 &
pids+=($!)
window=$(timeout 10 xdotool search --sync --onlyvisible --name Tessarine | head -n1)
xdotool windowfocus --sync "$window"
cat "$work/peer" >"$work/got.bin" &
pids+=($!)
sleep 0.5

count() { { grep -a -o -F -- "$1" "$work/got.bin" || true; } | wc -l; }

wrong=0
for i in $(seq "$holds"); do
    before=$(count $'\e[15~')
    xdotool keydown F5
    sleep "$hold_s"
    xdotool keyup F5
    sleep 0.2
    got=$(( $(count $'\e[15~') - before ))
    [ "$got" = 1 ] || { wrong=$((wrong + 1)); echo "hold $i of F5: $got sequences"; }
done
f5=$(count $'\e[15~')
echo "F5 held ${hold_s} s, $holds times: $f5 sequences ($wrong holds not sent exactly once)"

xdotool keydown Down
sleep 2
xdotool keyup Down
sleep 0.3
down=$(count $'\e[B')
echo "Down held 2 s: $down sequences"
[ "$wrong" = 0 ] && [ "$f5" = "$holds" ] && [ "$down" -gt 1 ]

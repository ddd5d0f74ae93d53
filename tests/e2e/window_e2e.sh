#!/usr/bin/env bash
# End to end: the built program on a real X display (Xvfb), connected from
# its command line to one end of a pseudo-terminal pair. The far end sends a
# session with text, escape sequences, graphics commands and the three
# requests; the replies must come back and the window must show exactly what
# the replay tool draws for the same bytes (but for the cursor cell).
#
#   window_e2e.sh VEXLUME VEXLUME_REPLAY SESSION.bin
# Exit 77 (skipped) when Xvfb, socat, xdotool or ImageMagick are missing.
set -euo pipefail
vexlume=$1 replay=$2 session=$3
source "$(dirname "$0")/xvfb_session.sh"
need_tools Xvfb socat xdotool import compare
open_work e2e
start_xvfb 1024x600

# The link names a lock file in the shared lock directory: a name of this run's own.
socat pty,raw,echo=0,link="$work/port-$$" pty,raw,echo=0,link="$work/peer" 2>"$work/socat.log" &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/port-$$" ] && [ -e "$work/peer" ] && break; sleep 0.05; done

"$vexlume" "$work/port-$$:115200" >"$work/vexlume.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 10 xdotool search --sync --name Tessarine | head -n1)

# The peer end: replies are read back while the session goes out.
timeout 4 cat "$work/peer" >"$work/replies.bin" &
reader=$!
sleep 0.5
cat "$session" >"$work/peer"
printf '\033[24;80H\033[6n\020?\r\005' >"$work/peer"
wait "$reader" || true

expected=$(printf '\033[24;80R640, 288\r\006' | od -An -c)
actual=$(od -An -c "$work/replies.bin")
if [ "$actual" != "$expected" ]; then
    echo "replies differ"; echo "expected: $expected"; echo "actual:   $actual"; exit 1
fi

# The screen area: below the 16-pixel status row, 640 x 288 for 8 x 12 cells.
import -window "$window" -crop 640x288+0+16 +repage "$work/window.png"
{ cat "$session"; printf '\033[24;80H'; } | "$replay" --png "$work/replay.png" - >/dev/null
diff=$(compare -metric AE "$work/window.png" "$work/replay.png" "$work/diff.png" 2>&1 || true)
# The cursor block covers at most one cell (8 x 12 pixels) when it shows.
if ! [ "${diff%% *}" -le 96 ] 2>/dev/null; then
    echo "window and replay pictures differ in $diff pixels"
    cp "$work/window.png" "$work/replay.png" "$work/diff.png" "${E2E_KEEP:-/tmp}/" 2>/dev/null || true
    exit 1
fi

kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || { echo "vexlume exited $status on SIGTERM"; cat "$work/vexlume.log"; exit 1; }
echo "replies and picture match (differing pixels: $diff)"

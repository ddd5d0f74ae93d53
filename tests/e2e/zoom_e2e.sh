#!/usr/bin/env bash
# End to end: zoom in the built program on a real X display (Xvfb). At 2x the
# window shows exactly the replay tool's picture of the same session scaled
# 2x with whole pixels (but for the cursor cell); a click on cell (10,5) sends
# the same mouse report at 1x and 2x; the graphics size report is the same
# at every zoom; "fit", maximised by a window manager on a 1920x1080 screen,
# shows the largest whole scale that fits (3x: 3 x 640 is exactly 1920).
#
#   zoom_e2e.sh VEXLUME VEXLUME_REPLAY SESSION.bin
# Exit 77 (skipped) when Xvfb, socat, xdotool or ImageMagick are missing; the
# "fit" part is left out without openbox.
set -euo pipefail
vexlume=$1 replay=$2 session=$3
source "$(dirname "$0")/xvfb_session.sh"
need_tools Xvfb socat xdotool import compare convert
open_work zoom
start_xvfb 1920x1080
export XDG_CONFIG_HOME="$work/config"

# The link names a lock file in the shared lock directory: a name of this run's own.
socat pty,raw,echo=0,link="$work/port-$$" pty,raw,echo=0,link="$work/peer" 2>"$work/socat.log" &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/port-$$" ] && [ -e "$work/peer" ] && break; sleep 0.05; done

# The replay tool's picture, with the cursor where the window's will be.
{ cat "$session"; printf '\033[24;80H'; } | "$replay" --png "$work/replay.png" - >/dev/null

app=""
window=""
start() {  # start ZOOM
    "$vexlume" --zoom "$1" "$work/port-$$:115200" >"$work/vexlume.log" 2>&1 &
    app=$!
    pids+=($app)
    window=$(timeout 10 xdotool search --sync --pid "$app" --name Tessarine | head -n1)
    # The window can show before the port is open; what is sent before
    # that would not reach the program.
    local real _
    real=$(readlink -f "$work/port-$$")
    # A loaded machine (a CI box building beside the test) may take seconds.
    for _ in $(seq 600); do
        find "/proc/$app/fd" -maxdepth 1 -lname "$real" 2>/dev/null | grep -q . && break
        sleep 0.025
    done
    # Open is not yet online: the caption names the port once it is.
    for _ in $(seq 300); do
        case $(xdotool getwindowname "$window" 2>/dev/null) in *:115200*) break ;; esac
        sleep 0.05
    done
}
stop() {
    kill -TERM "$app"
    wait "$app" 2>/dev/null || true
}
# Sends bytes to the window and gives back (as od -c text) the COUNT bytes
# it answers, or what came within 15 s (the answer ends the wait).
exchange() {  # exchange COUNT BYTES [ACTION...]
    local count=$1 bytes=$2; shift 2
    timeout 15 head -c "$count" "$work/peer" >"$work/reply.bin" &
    local reader=$!
    sleep 0.1
    printf "$bytes" >"$work/peer"
    if [ $# -gt 0 ]; then sleep 0.2; "$@"; fi
    wait "$reader" || true
    od -An -c "$work/reply.bin" | tr -s ' '
}
click_cell_10_5() {  # at ZOOM: the middle of cell (10,5) below the 16-pixel status row
    local z=$1
    xdotool mousemove --window "$window" $(( (9 * 8 + 4) * z )) $(( 16 + (4 * 12 + 6) * z )) click 1
}
# The picture of the screen area at a scale against the replay's scaled alike.
same_picture() {  # same_picture ZOOM LEFT
    local z=$1 left=$2 w=$((640 * $1)) h=$((288 * $1))
    import -window "$window" -crop "${w}x${h}+${left}+16" +repage "$work/window.png"
    convert "$work/replay.png" -sample "$((z * 100))%" "$work/scaled.png"
    local diff
    diff=$(compare -metric AE "$work/window.png" "$work/scaled.png" "$work/diff.png" 2>&1 || true)
    # The cursor block covers at most one cell, 8 x 12 pixels at 1x.
    if ! [ "${diff%% *}" -le $((96 * z * z)) ] 2>/dev/null; then
        echo "at ${z}x the window and the scaled replay differ in $diff pixels"
        cp "$work/window.png" "$work/scaled.png" "$work/diff.png" "${E2E_KEEP:-/tmp}/" 2>/dev/null || true
        exit 1
    fi
}

size_report=$(printf '640, 288\r' | od -An -c | tr -s ' ')
click_report=$(printf '\033[M *%%' | od -An -c | tr -s ' ')
check() {  # check WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || { echo "$1: expected '$2', got '$3'"; exit 1; }
}

start 1
check "size report at 1x" "$size_report" "$(exchange 9 '\033[?9h\020?\r')"
check "click at 1x" "$click_report" "$(exchange 6 '' click_cell_10_5 1)"
stop

start 2
cat "$session" >"$work/peer"
check "size report at 2x" "$size_report" "$(exchange 9 '\033[24;80H\033[?9h\020?\r')"
same_picture 2 0
check "click at 2x" "$click_report" "$(exchange 6 '' click_cell_10_5 2)"
stop

if command -v openbox >/dev/null; then
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 0.5
    start fit
    for _ in $(seq 150); do
        geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
        [ "${geometry%x*}" = 1920 ] && break
        sleep 0.1
    done
    cat "$session" >"$work/peer"
    check "size report at fit" "$size_report" "$(exchange 9 '\033[24;80H\020?\r')"
    same_picture 3 0
    stop
    echo "1x, 2x and fit (3x in $geometry) agree with the replay"
else
    echo "1x and 2x agree with the replay; fit left out: no openbox"
fi

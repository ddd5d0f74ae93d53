#!/usr/bin/env bash
# End to end: zoom in the built program on a real X display (Xvfb). At 2x the
# window shows exactly the replay tool's picture of the same session scaled
# 2x with whole pixels (but for the cursor cell); a click on cell (10,5) sends
# the same mouse report at 1x and 2x; the graphics size report is the same
# at every zoom; "fit", maximised by a window manager on a 1920x1080 screen,
# shows the largest whole scale that fits (3x: 3 x 640 is exactly 1920).
# On a 1280x1024 screen under the window manager, --zoom 3 starts at the
# largest zoom that fits with one line saying so, the menu (read from the
# accessibility bus, clicked with the mouse) greys 2x and 3x, a click on 3x
# does nothing, and "fit" fills the screen at 2x with black around it.
#
#   zoom_e2e.sh VEXLUME VEXLUME_REPLAY SESSION.bin [SHOTS_FOLDER]
# With SHOTS_FOLDER the 1280x1024 part leaves its two pictures there
# (zoom-menu.png, zoom-fit.png), as docs/ has them.
# Exit 77 (skipped) when Xvfb, socat, xdotool or ImageMagick are missing; the
# "fit" and 1280x1024 parts are left out without openbox, the menu without
# dbus-daemon, at-spi or python3-pyatspi.
set -euo pipefail
vexlume=$1 replay=$2 session=$3 shots=${4:-}
source "$(dirname "$0")/xvfb_session.sh"
source "$(dirname "$0")/atspi_session.sh"
need_tools Xvfb socat xdotool import compare convert
have_atspi && private_session_bus "$0" "$@"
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
    "$vexlume" --zoom "$1" "$work/port-$$:115200" >"$work/vexlume.log" 2>"$work/vexlume.err" &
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

# The scrollback at 1x: the window widens by the bar, which is drawn at
# once right of column 80, and column 80's text shows beside it.
check_scrollback_bar() {
    local i scrolled
    for i in $(seq 30); do printf '%-79sX\r\n' "line $i"; done >"$work/peer"
    sleep 0.3
    xdotool windowfocus --sync "$window" key alt+h
    sleep 0.5
    scrolled=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "${scrolled%x*}" -gt 640 ] || { echo "the scrollback did not widen the window ($scrolled)"; exit 1; }
    import -window "$window" "$work/scrollback.png"
    [ "$(lit 8 632)" -gt 0 ] || { echo "column 80 of the scrollback is blank"; exit 1; }
    [ "$(lit $((${scrolled%x*} - 640)) 640)" -gt 1000 ] || { echo "no scroll bar right of column 80"; exit 1; }
}
lit() {  # lit WIDTH LEFT: the pixels of the scrollback page's rows there that are not black
    convert "$work/scrollback.png" -crop "${1}x250+${2}+16" +repage -fill white +opaque black \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

start 1
check "size report at 1x" "$size_report" "$(exchange 9 '\033[?9h\020?\r')"
check "click at 1x" "$click_report" "$(exchange 6 '' click_cell_10_5 1)"
check_scrollback_bar
stop

start 2
cat "$session" >"$work/peer"
check "size report at 2x" "$size_report" "$(exchange 9 '\033[24;80H\033[?9h\020?\r')"
same_picture 2 0
check "click at 2x" "$click_report" "$(exchange 6 '' click_cell_10_5 2)"
stop

if ! command -v openbox >/dev/null; then
    echo "1x and 2x agree with the replay; fit left out: no openbox"
    exit 0
fi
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

# A 1280x1024 screen: 3x's window is 1920 wide, 2x's 1280 and the border.
start_xvfb 1280x1024
openbox >"$work/openbox-1280.log" 2>&1 &
pids+=($!)
sleep 0.5
window_size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
start 3
for _ in $(seq 100); do [ "$(window_size)" = 640x304 ] && break; sleep 0.05; done
check "--zoom 3 on 1280x1024" 640x304 "$(window_size)"
grep -q "zoom 3x does not fit the screen's 1280 x 1024 available with the window's frame; showing 1x" "$work/vexlume.err" ||
    { echo "no line for the refused zoom:"; cat "$work/vexlume.err"; exit 1; }
stop

# The menu as a screen reader reads it, on the session bus of this run's own.
menu=""
if have_atspi; then
    start_atspi
    menu=yes
fi
start 1
if [ -n "$menu" ]; then
    entries() { /usr/bin/python3 "$(dirname "$0")/menu_entries.py" "$app" "$@"; }
    xdotool mousemove --window "$window" 200 150 click 3
    read -r _ _ x y < <(entries | grep -P '^zoom\t')
    xdotool mousemove "$x" "$y" click 1
    sleep 0.3
    zooms=$(entries zoom)
    check "the zoom entries on 1280x1024" "1x on, 2x greyed, 3x greyed, fit on" \
        "$(cut -f1,2 <<<"$zooms" | tr '\t' ' ' | paste -sd, | sed 's/,/, /g')"
    if [ -n "$shots" ]; then
        read -r _ _ zx zy < <(entries | grep -P '^zoom\t')
        read -r _ _ fx fy < <(grep -P '^fit\t' <<<"$zooms")
        import -window root -crop "$((fx + 60 - zx + 200))x$((fy + 40 - zy + 60))+$((zx - 200))+$((zy - 60))" +repage \
            "$shots/zoom-menu.png"
    fi
    # A greyed entry does nothing when clicked.
    read -r _ _ x y < <(grep -P '^3x\t' <<<"$zooms")
    xdotool mousemove "$x" "$y" click 1
    sleep 0.5
    check "after a click on the greyed 3x" 640x304 "$(window_size)"
    read -r _ _ x y < <(grep -P '^fit\t' <<<"$zooms")
    xdotool mousemove "$x" "$y" click 1
else
    stop
    start fit
fi
# Maximised: the screen's width, its height less the title bar.
for _ in $(seq 150); do
    fitted=$(window_size)
    [ "${fitted%x*}" = 1280 ] && [ "${fitted#*x}" -gt 900 ] && break
    sleep 0.1
done
[ "${fitted%x*}" = 1280 ] && [ "${fitted#*x}" -gt 900 ] || { echo "fit on 1280x1024: not maximised ($fitted)"; exit 1; }
cat "$session" >"$work/peer"
check "size report at fit on 1280x1024" "$size_report" "$(exchange 9 '\033[24;80H\020?\r')"
same_picture 2 0
# Below the 2x screen, the rows the window has to spare: the screen's black.
import -window "$window" -crop "1280x$((${fitted#*x} - 16 - 576))+0+$((16 + 576))" +repage "$work/surround.png"
colours=$(convert "$work/surround.png" -unique-colors txt:- | tail -n +2 | awk '{print $3}' | paste -sd' ')
check "the surround at fit" "#000000" "$colours"
[ -n "$shots" ] && import -window root -resize 50% -colors 64 "PNG8:$shots/zoom-fit.png"
stop
echo "on 1280x1024: 3x refused at start${menu:+ and greyed with 2x in the menu}; fit at 2x in $fitted, black around"

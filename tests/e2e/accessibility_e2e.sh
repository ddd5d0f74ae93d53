#!/usr/bin/env bash
# End to end through the accessibility bus (at-spi): the built program on a
# display of its own with Qt's at-spi bridge on, read and driven as a screen
# reader does (accessibility_check.py, through python3-pyatspi): the context
# menu's entries by name and role, a submenu and a check entry's state, a
# dialog, the trace window, the hex view and the scrollback.
#
#   accessibility_e2e.sh VEXLUME
# A session bus of our own (dbus-run-session), with the accessibility bus
# launcher and its registry started here and ended by their pids.
# Exit 77 (skipped) when Xvfb, xdotool, D-Bus, at-spi2-core or pyatspi are missing.
set -euo pipefail
vexlume=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_session.sh"
source "$here/atspi_session.sh"
need_tools Xvfb xdotool dbus-run-session dbus-send
[ -x "$atspi_launcher" ] && [ -x "$atspi_registryd" ] || { echo "skipped: at-spi2-core not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi not installed"; exit 77; }
private_session_bus "$0" "$@"

open_work a11y
start_xvfb 1024x768
start_atspi

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
version=$("$vexlume" --version | head -n1 | awk '{print $NF}')
"$vexlume" >"$work/vexlume.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 10 xdotool search --sync --pid "$app" --name Tessarine | head -n1)
status=0
timeout 60 /usr/bin/python3 "$here/accessibility_check.py" "$app" "$window" "$version" || status=$?
if [ "$status" -ne 0 ]; then
    import -window root "${E2E_KEEP:-/tmp}/vexlume-a11y-fail.png" 2>/dev/null || true
    cat "$work/vexlume.log"
    exit "$status"
fi
# The interfaces go with their windows and menus: a clean end, however many
# the reader asked for.
kill -TERM "$app"
wait "$app" || status=$?
[ "$status" -eq 0 ] || { echo "vexlume exited $status on SIGTERM"; cat "$work/vexlume.log"; exit 1; }

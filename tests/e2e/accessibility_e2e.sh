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
need_tools Xvfb xdotool dbus-run-session dbus-send
launcher=/usr/libexec/at-spi-bus-launcher
registryd=/usr/libexec/at-spi2-registryd
[ -x "$launcher" ] && [ -x "$registryd" ] || { echo "skipped: at-spi2-core not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi not installed"; exit 77; }
if [ -z "${VEXLUME_PRIVATE_SESSION_BUS:-}" ]; then
    VEXLUME_PRIVATE_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

open_work a11y
start_xvfb 1024x768
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
# Asked only once the launcher owns its name: a call before would have the
# session bus start a second launcher, one this script did not start.
name_owned() {  # BUS-OPTION NAME
    dbus-send "$1" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q true
}
for _ in $(seq 200); do name_owned --session org.a11y.Bus && break; sleep 0.05; done
a11y_bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
           org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)
[ -n "$a11y_bus" ] || { echo "the accessibility bus did not start"; cat "$work/launcher.log"; exit 1; }
# The registry started here, before the program asks for it, so the bus
# does not start one of its own that this script would not know.
"$registryd" >"$work/registryd.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do name_owned --bus="$a11y_bus" org.a11y.atspi.Registry && break; sleep 0.05; done

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$work/config"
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
fi
exit "$status"

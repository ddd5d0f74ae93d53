# Sourced (after xvfb_session.sh) by the scripts that read the built program
# through the accessibility bus (at-spi) as a screen reader does.
#
#   have_atspi                  whether D-Bus, at-spi2-core and python3-pyatspi are here
#   private_session_bus "$0" "$@"
#                               runs the script again under a session bus of its
#                               own (dbus-run-session), once
#   start_atspi                 at-spi's bus launcher and registry, started here
#                               and ended with $pids; exit 1 when they do not come up
atspi_launcher=/usr/libexec/at-spi-bus-launcher
atspi_registryd=/usr/libexec/at-spi2-registryd

have_atspi() {
    command -v dbus-run-session >/dev/null && command -v dbus-send >/dev/null &&
        [ -x "$atspi_launcher" ] && [ -x "$atspi_registryd" ] &&
        /usr/bin/python3 -c 'import pyatspi' 2>/dev/null
}

private_session_bus() {
    if [ -z "${VEXLUME_PRIVATE_SESSION_BUS:-}" ]; then
        VEXLUME_PRIVATE_SESSION_BUS=1 exec dbus-run-session -- bash "$@"
    fi
}

# Asked only once the launcher owns its name: a call before would have the
# session bus start a second launcher, one this script did not start.
atspi_name_owned() {  # BUS-OPTION NAME
    dbus-send "$1" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q true
}

start_atspi() {
    # The launcher's socket goes under the runtime folder (else one fixed
    # path in the home folder, which two runs at once would share).
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
    "$atspi_launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
    pids+=($!)
    local _ a11y_bus
    for _ in $(seq 200); do atspi_name_owned --session org.a11y.Bus && break; sleep 0.05; done
    a11y_bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
               org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)
    [ -n "$a11y_bus" ] || { echo "the accessibility bus did not start"; cat "$work/launcher.log"; exit 1; }
    # The registry started here, before the program asks for it, so the bus
    # does not start one of its own that this script would not know.
    "$atspi_registryd" >"$work/registryd.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do atspi_name_owned --bus="$a11y_bus" org.a11y.atspi.Registry && break; sleep 0.05; done
    export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

#!/usr/bin/env bash
# Without a display the program says so in one line and exits 1 at once,
# whether DISPLAY is unset or names a display where no server answers (a
# start is made again only when the display answers a connection).
#
#   no_display.sh VEXLUME
set -uo pipefail
vexlume=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# A display number nobody serves: no socket of that number exists.
n=1999
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n - 1)); done

check() {
    local what=$1; shift
    local start=$SECONDS
    timeout 10 env "$@" "$vexlume" >"$work/out" 2>"$work/err"
    local rc=$?
    local lines
    lines=$(wc -l <"$work/err")
    if [ "$rc" != 1 ] || [ "$lines" != 1 ] || ! grep -q '^vexlume: cannot open the display' "$work/err" || [ -s "$work/out" ]; then
        echo "$what: exit $rc, stderr:"; cat "$work/err"; exit 1
    fi
    [ $((SECONDS - start)) -le 2 ] || { echo "$what: took $((SECONDS - start)) s"; exit 1; }
    echo "$what: $(cat "$work/err")"
}
check "no DISPLAY" -u DISPLAY
check "DISPLAY=:$n" DISPLAY=":$n"

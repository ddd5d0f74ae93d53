#!/usr/bin/env bash
# The profiles on the command line, before any window: --list-profiles lists
# each with its port, and an unknown @NAME lists the ones there are, exit 2.
#
#   profiles_cli.sh VEXLUME
set -uo pipefail
vexlume=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-profiles.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
fail() { echo "$*"; exit 1; }

"$vexlume" --list-profiles >"$work/out" 2>"$work/err" || fail "--list-profiles without a file: exit $?"
[ ! -s "$work/out" ] && grep -q "no profiles yet" "$work/err" || fail "no file: $(cat "$work/out" "$work/err")"

mkdir -p "$XDG_CONFIG_HOME/vexlume"
key='HKEY_CURRENT_USER\Software\Orbanek\Vexlume'
printf '%s\r\n' 'REGEDIT4' '' "[$key]" '"CommPort"="ttyS0:9600"' '' \
    "[$key\\Profiles\\lab-esp32]" '"CommPort"="/dev/ttyUSB0:115200,7E1"' \
    "[$key\\Profiles\\bench]" '"Zoom"=dword:00000002' >"$XDG_CONFIG_HOME/vexlume/settings.reg"
cp "$XDG_CONFIG_HOME/vexlume/settings.reg" "$work/before"

"$vexlume" --list-profiles >"$work/out" 2>"$work/err" || fail "--list-profiles: exit $?"
printf 'lab-esp32  /dev/ttyUSB0:115200,7E1\nbench      \n' | diff - "$work/out" || fail "the listing differs"

"$vexlume" @lab >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 2 ] || fail "@lab: exit $rc"
[ "$(cat "$work/err")" = "vexlume: no profile 'lab'; the profiles are: lab-esp32, bench" ] || fail "@lab: $(cat "$work/err")"
cmp -s "$work/before" "$XDG_CONFIG_HOME/vexlume/settings.reg" || fail "the settings file changed"
echo "listed and refused as expected"

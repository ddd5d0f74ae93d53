#!/usr/bin/env bash
# End to end: the built program's lock files live exactly as long as it
# holds the port. Connected through a link, it holds a lock under the real
# device's name and the link's; they are gone after a port loss, back after
# the reconnect, gone after SIGTERM. After SIGKILL the locks and the tty's
# exclusive flag stay behind; the next start removes the one and clears the
# other, and opens the port.
#
#   lock_hygiene_e2e.sh VEXLUME
# Exit 77 (skipped) when socat is missing or there is no writable lock
# directory.
set -uo pipefail
vexlume=$1
command -v socat >/dev/null || { echo "skipped: socat not installed"; exit 77; }
lockdir=
for d in /run/lock /var/lock; do [ -d "$d" ] && [ -w "$d" ] && { lockdir=$d; break; }; done
[ -n "$lockdir" ] || { echo "skipped: no writable lock directory"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-hygiene.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    wait 2>/dev/null
    # A run that failed part way leaves the locks of the programs it killed;
    # the directory is shared, so they go with the run.
    local f
    for p in "${pids[@]}"; do
        for f in $(grep -lsx " *$p" "$lockdir"/LCK..* 2>/dev/null); do rm -f "$f"; done
    done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
fail() { echo "FAIL: $*"; [ -f "$work/vexlume.out" ] && cat "$work/vexlume.out"; exit 1; }

# The lock files in the lock directory that name pid.
locks_of() { grep -lsx " *$1" "$lockdir"/LCK..* | sed "s|^$lockdir/||" | sort | tr '\n' ' '; }

# Whether pid has the device open.
holds() { find "/proc/$1/fd" -maxdepth 1 -lname "$2" 2>/dev/null | grep -q .; }

# Waits (bounded: 20 s, for a loaded machine and a sanitizer build) until
# the command succeeds.
until_true() {
    for _ in $(seq 1000); do "$@" && return 0; sleep 0.02; done
    return 1
}
no_locks() { [ -z "$(locks_of "$1")" ]; }
# The port is open a moment before its lock files are all in place.
holds_expected() { [ "$(locks_of "$1")" = "$expected" ]; }
not_holding() { ! find "/proc/$1/fd" -maxdepth 1 -lname '/dev/pts/*' 2>/dev/null | grep -q .; }
gone() { [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ] || [ ! -e "/proc/$1" ]; }

# The lock directory is shared: the link's name is this run's own.
port=$work/board-$$
start_line() {
    socat pty,raw,echo=0,link="$port" pty,raw,echo=0,link="$work/peer" 2>>"$work/socat.log" &
    socat=$!
    pids+=("$socat")
    until_true test -e "$work/peer" || fail "socat did not start"
    real=$(readlink -f "$port")
    expected=$(printf '%s\n' "LCK..$(echo "${real#/dev/}" | tr / _)" "LCK..board-$$" | sort | tr '\n' ' ')
}

start_vexlume() {
    "$vexlume" "$@" --log "$work/log.txt" "$port:38400" >>"$work/vexlume.out" 2>&1 &
    app=$!
    pids+=("$app")
}

# A line from the far end reaches the program's screen.
line_arrives() {
    local text="line $RANDOM$RANDOM"
    printf '%s\r\n' "$text" >"$work/peer"
    until_true grep -aq "$text" "$work/log.txt"
}

start_line
start_vexlume --reconnect=20
until_true holds "$app" "$real" || fail "did not open $real"
until_true holds_expected "$app" || fail "connected: locks '$(locks_of "$app")', expected '$expected'"
line_arrives || fail "connected: nothing arrives"
echo "connected: $(locks_of "$app")"

kill -TERM "$socat"
until_true no_locks "$app" || fail "after the port loss: locks '$(locks_of "$app")' left"
until_true not_holding "$app" || fail "after the port loss the port is still open"
echo "port lost: no lock left"

start_line
until_true holds "$app" "$real" || fail "did not reconnect to $real"
until_true holds_expected "$app" || fail "reconnected: locks '$(locks_of "$app")', expected '$expected'"
echo "reconnected: $(locks_of "$app")"

kill -TERM "$app"
until_true gone "$app" || fail "SIGTERM did not end it"
no_locks "$app" || fail "after SIGTERM: locks '$(locks_of "$app")' left"
echo "SIGTERM: no lock left"

start_vexlume
until_true holds "$app" "$real" || fail "did not open $real"
until_true holds_expected "$app" || fail "opened: locks '$(locks_of "$app")', expected '$expected'"
killed=$app
kill -KILL "$killed"
wait "$killed" 2>/dev/null
until_true gone "$killed" || fail "SIGKILL did not end it"
[ "$(locks_of "$killed")" = "$expected" ] || fail "SIGKILL: locks '$(locks_of "$killed")', expected '$expected'"
echo "SIGKILL: left $(locks_of "$killed")"

: >"$work/log.txt"
start_vexlume
if [ "$(id -u)" -ne 0 ]; then
    # The kernel refuses an ordinary user's open of a tty whose exclusive
    # flag is set; only the far end closing clears it.
    sleep 1
    holds "$app" "$real" && fail "opened a tty whose exclusive flag is set, as an ordinary user"
    echo "after SIGKILL, as $(id -un): refused by the kernel until the far end closes"
    kill -TERM "$app"
    until_true gone "$app" || fail "SIGTERM did not end it"
    kill -TERM "$socat"
    until_true no_locks "$app" || fail "locks left"
    start_line
    start_vexlume
fi
until_true holds "$app" "$real" || fail "the next start did not open $real"
until_true no_locks "$killed" || fail "stale locks '$(locks_of "$killed")' were not removed"
until_true holds_expected "$app" || fail "next start: locks '$(locks_of "$app")', expected '$expected'"
line_arrives || fail "next start: nothing arrives"
echo "next start: opened, holds $(locks_of "$app")"

kill -TERM "$app"
until_true gone "$app" || fail "SIGTERM did not end it"
no_locks "$app" || fail "after SIGTERM: locks '$(locks_of "$app")' left"
echo "SIGTERM: no lock left"

#!/usr/bin/env bash
# End to end: files that are no text files, given on the command line. Each
# gets its one line on standard error, nothing waits on them (SIGTERM still
# ends the program at once), and no file is emptied: a program given both
# to --paste and to --log stays whole. vexlume-replay started with standard
# input closed says so.
#
#   bad_files_e2e.sh VEXLUME VEXLUME-REPLAY
set -uo pipefail
vexlume=$1 replay=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-badfiles.XXXXXX")
app=
cleanup() {
    [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
fail() { echo "FAIL: $*"; exit 1; }

# Starts the program with the arguments, waits for the line on standard
# error, then ends it with SIGTERM, which it must obey within two seconds.
says() {
    local expected=$1
    shift
    "$vexlume" "$@" >"$work/out" 2>"$work/err" &
    app=$!
    for _ in $(seq 1 50); do
        grep -qF -- "$expected" "$work/err" && break
        sleep 0.1
    done
    grep -qF -- "$expected" "$work/err" || fail "$*: expected '$expected', got: $(cat "$work/err")"
    kill -TERM "$app"
    for _ in $(seq 1 20); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app" 2>/dev/null && fail "$*: still running 2 s after SIGTERM"
    wait "$app" 2>/dev/null
    app=
}

printf '10 PRINT "HELLO"\r\n20 GOTO 10\r\n' >"$work/prog.bas"
cp "$work/prog.bas" "$work/prog.orig"
says "vexlume: cannot write the log $work/prog.bas: is the file being pasted; it is left as it is; running without it" \
    --log "$work/prog.bas" --paste "$work/prog.bas"
cmp -s "$work/prog.bas" "$work/prog.orig" || fail "--log F --paste F changed F"

mkfifo "$work/fifo"
says "vexlume: $work/fifo is a pipe (FIFO), not a text file; nothing pasted" --paste "$work/fifo"
yes 'PRINT 1' 2>/dev/null | says "vexlume: /dev/stdin is a pipe (FIFO), not a text file; nothing pasted" --paste /dev/stdin
: >"$work/empty.bas"
says "vexlume: $work/empty.bas is empty; nothing pasted" --paste "$work/empty.bas"
printf '\0\0PRINT 1\r\n' >"$work/binary.bas"
says "vexlume: $work/binary.bas starts with a NUL byte (a binary file?); nothing pasted" --paste "$work/binary.bas"
says "vexlume: cannot write the log $work/fifo: is a pipe (FIFO), not a file; running without it" --log "$work/fifo"

"$replay" <&- >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "vexlume-replay <&-: status $status"
[ "$(cat "$work/err")" = "vexlume-replay: standard input is closed; name a file or give it input" ] ||
    fail "vexlume-replay <&-: $(cat "$work/err")"
echo "bad files: every one refused in one line, nothing emptied, nothing waits"

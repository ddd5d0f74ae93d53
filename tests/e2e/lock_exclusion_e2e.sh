#!/usr/bin/env bash
# End to end: the built program and the real serial tools (minicom, picocom,
# tio) never share a port, whichever opens it first and whatever name each
# is given. One pseudo-terminal per case, with two links to it (in /dev when
# we may write there, where every tool's name for the port can be found) and
# one in a folder of its own, as a user's ~/board would be. The cases:
#
#   same-link     both given link A
#   real-vs-link  the first the real /dev/pts/N, the second link A
#   link-vs-real  the first link A, the second the real path
#   two-links     the first link A, the second link B
#   home-link     the first the folder's link, the second link A
#
# In each, the second opener is refused (it never has the device open) and
# the first receives every one of LINES numbered lines, in order.
#
#   lock_exclusion_e2e.sh VEXLUME [LINES] [TOOL...]
# Prints one row per case. Exit 77 (skipped) when socat, script or all of
# the tools are missing, or there is no writable lock directory.
set -uo pipefail
vexlume=$1 lines=${2:-200}
shift $(( $# >= 2 ? 2 : 1 ))
tools=("$@")
[ ${#tools[@]} -gt 0 ] || tools=(minicom picocom tio)
for t in socat script find; do
    command -v "$t" >/dev/null || { echo "skipped: $t not installed"; exit 77; }
done
have=()
for t in "${tools[@]}"; do command -v "$t" >/dev/null && have+=("$t"); done
[ ${#have[@]} -gt 0 ] || { echo "skipped: none of ${tools[*]} installed"; exit 77; }
lockdir=
for d in /run/lock /var/lock; do [ -d "$d" ] && [ -w "$d" ] && { lockdir=$d; break; }; done
[ -n "$lockdir" ] || { echo "skipped: no writable lock directory"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-locks.XXXXXX")
devlinks=()
cleanup() {
    # Every process of ours: the lanes' children were started in their own
    # process groups, recorded by pid.
    for f in "$work"/*/pids; do
        [ -f "$f" ] && while read -r p; do kill "$p" 2>/dev/null; done <"$f"
    done
    wait 2>/dev/null
    for l in "$work"/*/devlinks; do
        [ -f "$l" ] && while read -r p; do rm -f "$p"; done <"$l"
    done
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config" TERM=xterm
# On a display of our own the refusal can be seen: the program's message box.
display=
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    mkdir -p "$work/x" && echo $! >"$work/x/pids"
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] && display=":$(head -n1 "$work/display")"
fi
if [ -n "$display" ]; then
    export DISPLAY=$display
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
else
    export QT_QPA_PLATFORM=offscreen
fi
linkdir=$work
[ -w /dev ] && linkdir=/dev

# The pids other than except that have device (a path, as /proc shows it) open.
holders() {
    { find /proc/[0-9]*/fd -maxdepth 1 -lname "$1" -printf '%h\n' 2>/dev/null || true; } | cut -d/ -f3 | sort -u |
        { grep -vx "$2" || true; }
}

# Whether process pid has the device open.
holds() { find "/proc/$1/fd" -maxdepth 1 -lname "$2" 2>/dev/null | grep -q .; }

# Waits until process pid, or a child of it, has the device open; prints
# that process's pid. Only these are asked, so that many cases at once do
# not each read every process's files many times a second.
wait_holder() {
    local c
    for _ in $(seq 250); do
        for c in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
            holds "$c" "$2" && { echo "$c"; return 0; }
        done
        sleep 0.02
    done
    return 1
}

# Whether a process runs; one that has ended but is not yet reaped (its
# parent, a subshell, is gone) does not.
running() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

numbered() { tr -d '\r' 2>/dev/null <"$1" | grep -aE '^[0-9]{6}$'; }

# Starts a tool on path, capturing what it receives; prints the pid of its
# terminal (script), whose child the tool is.
start_tool() {
    local tool=$1 path=$2 capture=$3 screen=$4 home=$5 cmd
    case $tool in
        minicom) cmd="minicom -b 38400 -D $path -C $capture" ;;
        picocom) cmd="picocom -b 38400 --logfile $capture $path" ;;
        tio) cmd="tio -n -b 38400 --log --log-file $capture $path" ;;
    esac
    # script runs the command through $SHELL, which may fork rather than
    # exec it (dash, or no SHELL at all): exec makes the tool script's child.
    HOME=$home SHELL=/bin/sh script -qfec "exec $cmd" "$screen" </dev/null >/dev/null 2>&1 &
    echo $!
}

start_vexlume() {
    "$vexlume" --log "$2" "$1:38400" >"$3" 2>&1 &
    echo $!
}

# One case; prints its row, returns non-zero on failure.
run_case() {
    local tool=$1 order=$2 kase=$3 d=$4
    mkdir -p "$d/home"
    socat pty,raw,echo=0,link="$d/port" pty,raw,echo=0,link="$d/peer" 2>"$d/socat.log" &
    local socat=$!
    echo "$socat" >>"$d/pids"
    for _ in $(seq 100); do [ -e "$d/port" ] && [ -e "$d/peer" ] && break; sleep 0.02; done
    local real
    real=$(readlink -f "$d/port")
    local a="$linkdir/vexlume-e2e-$$-${d##*/}-a" b="$linkdir/vexlume-e2e-$$-${d##*/}-b" home="$d/home/board-$$-${d##*/}"
    ln -s "$real" "$a" && ln -s "$real" "$b" && ln -s "$real" "$home"
    [ "$linkdir" = /dev ] && printf '%s\n%s\n' "$a" "$b" >>"$d/devlinks"
    local p1 p2
    case $kase in
        same-link) p1=$a p2=$a ;;
        real-vs-link) p1=$real p2=$a ;;
        link-vs-real) p1=$a p2=$real ;;
        two-links) p1=$a p2=$b ;;
        home-link) p1=$home p2=$a ;;
    esac

    local first second firstpid secondpid capture verdict=ok why=
    if [ "$order" = vexlume-first ]; then
        first=vexlume second=$tool capture=$d/first.cap
        firstpid=$(start_vexlume "$p1" "$capture" "$d/vexlume.out")
        echo "$firstpid" >>"$d/pids"
        wait_holder "$firstpid" "$real" >/dev/null || {
            echo "$tool $order $kase: vexlume never opened $real:"; sed 's/^/    /' "$d/vexlume.out"; ls -l "$lockdir"; return 1; }
        secondpid=$(start_tool "$tool" "$p2" "$d/second.cap" "$d/second.screen" "$d/home")
        echo "$secondpid" >>"$d/pids"
        # Refused, the tool ends by itself.
        for _ in $(seq 250); do running "$secondpid" || break; sleep 0.02; done
    else
        first=$tool second=vexlume capture=$d/first.cap
        local term
        term=$(start_tool "$tool" "$p1" "$capture" "$d/first.screen" "$d/home")
        echo "$term" >>"$d/pids"
        firstpid=$(wait_holder "$term" "$real") || { echo "$tool $order $kase: $tool never opened"; return 1; }
        echo "$firstpid" >>"$d/pids"
        secondpid=$(start_vexlume "$p2" "$d/second.cap" "$d/vexlume.out")
        echo "$secondpid" >>"$d/pids"
        # Refused, the program stays up with its message box.
        if [ -n "$display" ]; then
            # A search meets windows of other cases that come and go, and
            # may fail on one that went: it is asked again.
            local box=
            for _ in $(seq 200); do
                box=$(xdotool search --all --pid "$secondpid" --name '^Vexlume$' 2>/dev/null)
                [ -n "$box" ] && break
                sleep 0.05
            done
            [ -n "$box" ] || { verdict=FAIL why="no message box;"; }
        else
            sleep 0.5
        fi
    fi

    local held
    held=$(holders "$real" "$socat" | tr '\n' ' ')
    [ "$held" = "$firstpid " ] || { verdict=FAIL why="holders before sending: $held(first $firstpid)"; }

    seq -f '%06g' 1 "$lines" | sed 's/$/\r/' >"$d/peer"
    for _ in $(seq 500); do
        [ "$(numbered "$capture" | wc -l)" -ge "$lines" ] && break
        sleep 0.02
    done
    local got
    got=$(numbered "$capture" | wc -l)
    if ! cmp -s <(numbered "$capture") <(seq -f '%06g' 1 "$lines"); then
        verdict=FAIL why="$why first received $got of $lines lines, or out of order"
    fi
    [ -z "$(numbered "$d/second.cap")" ] || { verdict=FAIL why="$why the second received lines"; }
    held=$(holders "$real" "$socat" | tr '\n' ' ')
    [ "$held" = "$firstpid " ] || { verdict=FAIL why="$why holders after sending: $held"; }

    # The program leaves no lock of its own behind on SIGTERM, opened or not.
    local vpid=$firstpid
    [ "$first" = vexlume ] || vpid=$secondpid
    local tpid=$secondpid
    [ "$first" = vexlume ] || tpid=$firstpid
    kill -TERM "$firstpid" "$secondpid" 2>/dev/null
    for _ in $(seq 150); do running "$vpid" || break; sleep 0.02; done
    # minicom takes seconds to end on SIGTERM; its way out is not tested here.
    running "$tpid" && kill -KILL "$tpid" 2>/dev/null
    for _ in $(seq 150); do running "$tpid" || break; sleep 0.02; done
    if grep -lsx " *$vpid" "$lockdir"/LCK..* >/dev/null; then
        verdict=FAIL why="$why a lock of the program's is left"
    fi
    # minicom leaves its lock on SIGTERM: stale, but not this test's to leave.
    local path name f
    for path in "$p1" "$p2" "$real"; do
        name=${path#/dev/}
        name=${name//\//_}
        [ "$path" = "${path#/dev/}" ] && name=${path##*/}
        f="$lockdir/LCK..$name"
        [ -f "$f" ] && ! running "$(tr -d ' \n' <"$f")" && rm -f "$f"
    done
    kill "$socat" 2>/dev/null
    rm -f "$a" "$b"
    printf '%-8s %-14s %-13s %-4s first %s (%s lines of %s), then %s %s\n' "$tool" "$order" "$kase" "$verdict" \
        "$first" "$got" "$lines" "$second" "${why:-refused}"
    [ "$verdict" = ok ]
}

# One lane per tool and order, its cases one after another.
lane() {
    local tool=$1 order=$2 dir=$3 fails=0 n=0
    for kase in same-link real-vs-link link-vs-real two-links home-link; do
        n=$((n + 1))
        run_case "$tool" "$order" "$kase" "$dir$n" || fails=$((fails + 1))
    done
    return "$fails"
}

lanes=()
i=0
for tool in "${have[@]}"; do
    for order in vexlume-first tool-first; do
        i=$((i + 1))
        lane "$tool" "$order" "$work/l$i-" >"$work/lane$i.txt" 2>&1 &
        lanes+=($!)
    done
done
status=0
for p in "${lanes[@]}"; do wait "$p" || status=1; done
cat "$work"/lane*.txt
echo "user $(id -un), links in $linkdir, lock directory $lockdir"
exit "$status"

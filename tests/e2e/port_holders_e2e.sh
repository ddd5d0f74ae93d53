#!/usr/bin/env bash
# End to end: a port that another program holds is not shared, lock file or
# none. The holders are screen, minicom -o and cat (which take no lock),
# picocom and tio (flock) and a second copy of the program; each holds a
# pseudo-terminal of its own row, first with the program second (it must be
# refused, its message naming the holder's pid and program, and never open
# the device), then with the program first (the other tool is refused by
# our lock or exclusive mode, or, as root, which the exclusive mode does not
# stop, opens it anyway: the row says so). Every row runs as root and as an
# ordinary user made for the run (useradd; those rows are skipped when we
# are not root). One more row has an ordinary user's program meet a port
# that root's cat holds: the program cannot see root's open files, opens,
# and must say that it could not check them.
#
#   port_holders_e2e.sh VEXLUME [LINES] [ROW-PATTERN]
# Prints one row per case. Exit 77 (skipped) when socat or script is missing.
set -uo pipefail
vexlume=$1 lines=${2:-40} only=${3:-}
for t in socat script setpriv; do
    command -v "$t" >/dev/null || { echo "skipped: $t not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-holders.XXXXXX")
chmod 755 "$work"
user= uid= gid=
# A process's start time (stat's 22nd field): with its pid, it names the
# process once and for all, where a pid alone is soon another's.
started() { local s; s=$(cat "/proc/$1/stat" 2>/dev/null) && s=${s##*) } && set -- $s && echo "${20}"; }

# Notes a process this run started, to be ended with the run.
record() { echo "$1 $(started "$1")" >>"$2/pids"; }

cleanup() {
    local f p t all=
    # Every process this run started that still runs (the same pid and start
    # time), with what each started in turn.
    for f in "$work"/*/pids; do
        [ -f "$f" ] && while read -r p t; do
            [ -n "$t" ] && [ "$(started "$p")" = "$t" ] && all+=" $(family "$p" | tr '\n' ' ')"
        done <"$f"
    done
    # The user was made for this run: each of its processes is one of ours.
    [ -n "$user" ] && all+=" $(ps -o pid= -u "$uid" | tr '\n' ' ')"
    for p in $all; do kill -KILL "$p" 2>/dev/null; done
    wait 2>/dev/null
    # minicom and a killed copy leave their locks: this run's own go with it.
    for p in $all; do
        grep -lsx " *$p" /run/lock/LCK..* /var/lock/LCK..* 2>/dev/null | xargs -r rm -f
    done
    if [ -n "$user" ]; then
        for _ in $(seq 50); do userdel "$user" 2>/dev/null && break; sleep 0.1; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT
export QT_QPA_PLATFORM=offscreen TERM=xterm
unset DISPLAY WAYLAND_DISPLAY

# The ordinary user: made for this run, with a name of its own (two runs
# at once each make theirs; useradd waits for the other's lock).
if [ "$(id -u)" = 0 ] && command -v useradd >/dev/null; then
    name=vxh$$r$RANDOM
    for _ in $(seq 50); do
        useradd -M -N -g nogroup -s /bin/sh "$name" 2>/dev/null && { user=$name; break; }
        sleep 0.1
    done
    [ -n "$user" ] || echo "note: useradd failed: the ordinary user's rows are skipped"
    [ -n "$user" ] && uid=$(id -u "$user") gid=$(id -g "$user")
fi

# Runs a command as the row's user, replacing this shell (so its pid is the
# command's).
as_user() {
    if [ "$1" = self ]; then shift; exec "$@"; fi
    shift
    exec setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
}

holds() { find "/proc/$1/fd" -maxdepth 1 -lname "$2" 2>/dev/null | grep -q .; }
running() { local s; s=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) && [ "$s" != Z ]; }

# A process and its descendants, three generations down.
family() {
    local p=$1 c g
    echo "$p"
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do
        echo "$c"
        for g in $(cat /proc/"$c"/task/*/children 2>/dev/null); do
            echo "$g"
            cat /proc/"$g"/task/*/children 2>/dev/null | tr ' ' '\n'
        done
    done
}

# The processes of pid's family that have the device open.
holder_in() {
    local c
    for c in $(family "$1"); do holds "$c" "$2" && echo "$c"; done
}

# Waits until pid's family has the device open; prints the holder's pid.
wait_holder() {
    local h
    for _ in $(seq 250); do
        h=$(holder_in "$1" "$2" | head -n1)
        [ -n "$h" ] && { echo "$h"; return 0; }
        running "$1" || return 1
        sleep 0.02
    done
    return 1
}

numbered() { tr -d '\r' 2>/dev/null <"$1" | grep -acE '^L[0-9]{4}$'; }

# Starts tool on path as who, its output in $d/TAG.out, what it receives
# in $d/TAG.cap and its exit status, once it ends, in $d/TAG.rc; prints the
# pid started, above the tool (and script above some).
start() {
    local who=$1 tool=$2 path=$3 d=$4 tag=$5 cmd
    case $tool in
        screen)
            mkdir -p "$d/screens" && chmod 700 "$d/screens"
            [ "$who" = self ] || chown "$uid:$gid" "$d/screens"
            ( (export SCREENDIR=$d/screens; as_user "$who" screen -D -m -S "vxh-$tag" "$path" 38400 >"$d/$tag.out" 2>&1)
              echo $? >"$d/$tag.rc") >/dev/null &
            echo $!
            return ;;
        cat) ( (as_user "$who" sh -c 'exec cat "$1" >"$2"' cat "$path" "$d/$tag.cap" 2>"$d/$tag.out"); echo $? >"$d/$tag.rc") >/dev/null &
            echo $!
            return ;;
        vexlume) ( (export XDG_CONFIG_HOME=$d/config-$tag XDG_RUNTIME_DIR=$d/run; as_user "$who" "$vexlume" --log "$d/$tag.cap" "$path:38400" >"$d/$tag.out" 2>&1)
              echo $? >"$d/$tag.rc") >/dev/null &
            echo $!
            return ;;
        minicom) cmd="minicom -o -b 38400 -D $path -C $d/$tag.cap" ;;
        picocom) cmd="picocom -b 38400 --logfile $d/$tag.cap $path" ;;
        tio) cmd="tio -n -b 38400 --log --log-file $d/$tag.cap $path" ;;
    esac
    # script runs the command through $SHELL: exec makes the tool its child.
    ( (export HOME=$d SHELL=/bin/sh; as_user "$who" script -qfec "exec $cmd" "$d/$tag.out" </dev/null >/dev/null 2>&1)
      echo $? >"$d/$tag.rc") >/dev/null &
    echo $!
}

# What a tool said when it could not have the port: its last line that
# reads as a refusal.
refusal() {
    tr '\r' '\n' <"$1" 2>/dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' |
        grep -aiE 'busy|lock|in use|cannot|could not|error' | tail -n1 | cut -c1-70
}

# One row; prints it, returns non-zero when it failed.
run_row() {
    local tool=$1 order=$2 who=$3 d=$4
    mkdir -p "$d/run" && chmod 700 "$d/run"
    [ "$who" = self ] || chown -R "$uid:$gid" "$d"
    # A link of a name no other run has: a tool outside /dev locks by the
    # link's base name.
    local port=$d/board-$$-${d##*/}
    (as_user "$who" socat pty,raw,echo=0,link="$port" pty,raw,echo=0,link="$d/peer" >/dev/null 2>"$d/socat.log") &
    local socat=$!
    record "$socat" "$d"
    for _ in $(seq 250); do [ -e "$port" ] && [ -e "$d/peer" ] && break; sleep 0.02; done
    local real
    real=$(readlink -f "$port")
    local verdict=ok what= first holder ours

    if [ "$order" = ours-second ]; then
        first=$(start "$who" "$tool" "$real" "$d" tool)
        record "$first" "$d"
        holder=$(wait_holder "$first" "$real") || { echo "$tool $who $order FAIL: $tool never opened the port"; return 1; }
        record "$holder" "$d"
        ours=$(start "$who" vexlume "$port" "$d" ours)
        record "$ours" "$d"
        for _ in $(seq 250); do grep -qas 'in use' "$d/ours.out" && break; sleep 0.02; done
        local said
        said=$(grep -as 'in use' "$d/ours.out" | head -n1)
        local name=$tool
        [ "$tool" = vexlume ] && name=$(basename "$vexlume")
        # The holder's command, as named after its pid; screen names its
        # daemon SCREEN.
        local named=
        [[ "$said" =~ pid\ $holder\ \(([^\)]*) ]] && named=${BASH_REMATCH[1]}
        shopt -s nocasematch
        if [[ "$named" != *"$name"* ]]; then
            verdict=FAIL what="not named: ${said:-no message}"
        else
            what="refused: ${said#*in use by another program, }"
        fi
        shopt -u nocasematch
        holds "$ours" "$real" && verdict=FAIL what="$what; ours opened it"
        seq -f 'L%04g' 1 "$lines" | sed 's/$/\r/' >"$d/peer"
        sleep 0.3
        [ "$(numbered "$d/ours.cap")" = 0 ] || verdict=FAIL what="$what; ours received lines"
    else
        ours=$(start "$who" vexlume "$port" "$d" ours)
        record "$ours" "$d"
        wait_holder "$ours" "$real" >/dev/null || { echo "$tool $who $order FAIL: ours never opened:"; cat "$d/ours.out"; return 1; }
        first=$(start "$who" "$tool" "$real" "$d" tool)
        record "$first" "$d"
        # Refused, a tool ends (or, tio, says so and waits); one that opens
        # holds the device.
        local shared=
        for _ in $(seq 150); do
            shared=$(holder_in "$first" "$real" | head -n1)
            [ -n "$shared" ] && break
            running "$first" || break
            [ -n "$(refusal "$d/tool.out")" ] && break
            sleep 0.02
        done
        if [ -n "$shared" ]; then
            record "$shared" "$d"
            seq -f 'L%04g' 1 "$lines" | sed 's/$/\r/' >"$d/peer"
            sleep 0.5
            what="$tool opened it too; ours got $(numbered "$d/ours.cap") of $lines lines"
            # Only root passes the exclusive mode, and only a tool that
            # checks no lock gets that far.
            case "$(id -u)/$who/$tool" in 0/self/screen | 0/self/cat | 0/self/minicom) ;; *) verdict=FAIL ;; esac
        else
            local words
            words=$(refusal "$d/tool.out")
            [ -n "$words" ] || words="ended at once (exit $(cat "$d/tool.rc" 2>/dev/null || echo '?')) without a word"
            [ "$tool" = vexlume ] && words=${words#vexlume: }
            what="$tool refused: $words"
            seq -f 'L%04g' 1 "$lines" | sed 's/$/\r/' >"$d/peer"
            for _ in $(seq 100); do [ "$(numbered "$d/ours.cap")" -ge "$lines" ] && break; sleep 0.02; done
            local got
            got=$(numbered "$d/ours.cap")
            [ "$got" = "$lines" ] || verdict=FAIL what="$what; ours got $got of $lines lines"
        fi
    fi
    local label=user
    [ "$who" = self ] && [ "$(id -u)" = 0 ] && label=root
    printf '%-8s %-5s %-12s %-4s %s\n' "$tool" "$label" "$order" "$verdict" "$what"
    [ "$verdict" = ok ]
}

# The ordinary user's program on a port root's cat holds: root's open files
# are not the user's to read, so the port opens, with the note.
run_unknown_row() {
    local d=$1
    mkdir -p "$d/run" && chmod 700 "$d/run"
    local port=$d/board-$$-${d##*/}
    socat pty,raw,echo=0,link="$port" pty,raw,echo=0,link="$d/peer" >/dev/null 2>"$d/socat.log" &
    record $! "$d"
    for _ in $(seq 250); do [ -e "$port" ] && [ -e "$d/peer" ] && break; sleep 0.02; done
    local real
    real=$(readlink -f "$port")
    chmod 666 "$real"
    local cat
    cat=$(start self cat "$real" "$d" tool)
    record "$cat" "$d"
    wait_holder "$cat" "$real" >/dev/null || { echo "cat never opened"; return 1; }
    chown -R "$uid:$gid" "$d/run"
    mkdir -p "$d/config-ours" && chown "$uid:$gid" "$d/config-ours" "$d"
    local ours
    ours=$(start other vexlume "$real" "$d" ours)
    record "$ours" "$d"
    for _ in $(seq 250); do grep -qa 'NOTE\|in use' "$d/ours.out" && break; sleep 0.02; done
    local said verdict=ok
    said=$(grep -a 'NOTE\|in use' "$d/ours.out" | head -n1)
    [[ "$said" == *"of other users were not checked"* ]] || verdict=FAIL
    printf '%-8s %-5s %-12s %-4s %s\n' "root cat" user ours-second "$verdict" "${said#vexlume: NOTE: }"
    [ "$verdict" = ok ]
}

rows=()
for who in self ${user:+other}; do
    for tool in screen minicom cat picocom tio vexlume; do
        command -v "$tool" >/dev/null || [ "$tool" = vexlume ] || continue
        for order in ours-second ours-first; do
            [[ "$tool $order $who" == *$only* ]] && rows+=("$tool $order $who")
        done
    done
done
[ "$(id -u)" = 0 ] || echo "note: not root: the rows run as $(id -un), an ordinary user; root's, and the one that needs both, are skipped"

status=0
n=0
running_rows=()
[[ unknown == *$only* ]] || user_unknown=
for row in "${rows[@]}" ${user_unknown-${user:+unknown}}; do
    n=$((n + 1))
    if [ "$row" = unknown ]; then
        (run_unknown_row "$work/$n") >"$work/row$n.txt" 2>&1 &
    else
        set -- $row
        run_row "$1" "$2" "$3" "$work/$n" >"$work/row$n.txt" 2>&1 &
    fi
    running_rows+=($!)
    # A few rows at once: each starts two or three programs.
    if [ ${#running_rows[@]} -ge 6 ]; then
        wait "${running_rows[0]}" || status=1
        running_rows=("${running_rows[@]:1}")
    fi
done
for p in "${running_rows[@]}"; do wait "$p" || status=1; done
for i in $(seq "$n"); do cat "$work/row$i.txt"; done
grep -q FAIL "$work"/row*.txt && status=1
exit "$status"

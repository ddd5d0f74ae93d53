#!/usr/bin/env bash
# End to end: a key macro from a profile, pressed as a user would (Alt+1,
# real X key events on Xvfb), into a board with a 16-byte input FIFO in a
# process of its own (vexlume_board_peer). The program starts with
# `@board`, the profile names the board's port, its macro is a short BASIC
# program with pauses; every line must arrive whole, nothing lost.
#
#   macro_board_e2e.sh VEXLUME PEER [BOARD]   (a row of the board table: plain, tokeniser, editor...)
# Exit 77 (skipped) when Xvfb or xdotool are missing.
set -euo pipefail
vexlume=$1 peer=$2 board=${3:-plain}
source "$(dirname "$0")/xvfb_session.sh"
need_tools Xvfb xdotool
open_work macro
start_xvfb 1024x768
export XDG_CONFIG_HOME="$work/config"

"$peer" "$board" "$work" 2>"$work/board.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

# Six lines of 40 to 50 characters, a pause after the third, the end line.
macro='' expected=''
for i in 1 2 3 4 5 6; do
    line="$((i * 10)) PRINT \"LINE $i OF THE MACRO\": X = X + $i"
    macro+="${line//\"/\\\"}\\\\r"  # the file's quotes and backslashes escaped
    expected+="$line"$'\n'
    if [ "$i" = 3 ]; then macro+='\\p\\p'; fi
done
macro+='.\\r'
mkdir -p "$XDG_CONFIG_HOME/vexlume"
key='HKEY_CURRENT_USER\Software\Orbanek\Vexlume'
printf '%s\n' 'REGEDIT4' '' "[$key\\Profiles\\board]" "\"CommPort\"=\"$port:115200\"" \
    "\"Macro1\"=\"$macro\"" >"$XDG_CONFIG_HOME/vexlume/settings.reg"

"$vexlume" @board >"$work/vexlume.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 10 xdotool search --sync --pid "$app" --name Tessarine | head -n1)
for _ in $(seq 300); do
    case $(xdotool getwindowname "$window" 2>/dev/null) in *:115200*) break ;; esac
    sleep 0.05
done
xdotool windowfocus --sync "$window"
# Alt held until the key is let go: the command runs on the key's release.
xdotool keydown alt
xdotool key 1
xdotool keyup alt

for _ in $(seq 120); do [ -s "$work/result" ] && break; sleep 0.25; done
[ -s "$work/result" ] || { echo "the board never saw the macro's end"; cat "$work/vexlume.log" "$work/board.log" "$XDG_CONFIG_HOME/vexlume/settings.reg"; exit 1; }
head -1 "$work/result"
summary=$(head -1 "$work/result" | sed 's/, [0-9]* ms$//')
chars=$(printf '%s' "$expected" | tr -d '\n' | wc -c)
want="6 lines, $chars characters stored, 0 lost"
if [ "$summary" != "$want" ] || ! tail -n +2 "$work/result" | cmp -s - <(printf '%s' "$expected"); then
    echo "expected: $want"
    tail -n +2 "$work/result" | diff <(printf '%s' "$expected") - | head -20 || true
    cat "$work/vexlume.log"
    exit 1
fi

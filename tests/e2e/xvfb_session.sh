# Sourced by the scripts that drive the built program on a display of their
# own: the tools they need, a work folder removed on exit with every process
# they started, and a private Xvfb.
#
#   need_tools TOOL...        exit 77 (skipped) when one is missing
#   open_work NAME            $work, and $pids killed on exit
#   start_xvfb WIDTHxHEIGHT   a display of our own, whatever number is free

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
    done
}

open_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-$1.XXXXXX")
    pids=()
    trap close_work EXIT
}

close_work() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

start_xvfb() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    local _
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$work/display")"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

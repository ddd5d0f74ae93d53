#!/usr/bin/env python3
"""Key latency from outside, vexlume against st and urxvt in the same run:
each terminal runs the same echoing board (echo_board.py; for vexlume on the
far end of a pty pair), side by side on one display. A real key press
(XTest) goes to each window in turn; measured are key -> the byte at the far
end, and key -> its echo visible on screen (the first cell read back until
the glyph is there: lit, but not a full cursor block). Prints medians, the
worst case and the ratios. With --flood the boards flood text meanwhile and
only key -> far end is measured. With --copies N the flood runs in N copies
of each terminal at once, one terminal kind at a time (in --rounds turns, so
load drifts alike), and with --cpus LIST all of them and their boards are
held to those cores (taskset): contention for the cores, not a spare core
each. The key goes to the first copy.

    DISPLAY=:99 bench/key_latency.py build/vexlume [--keys 40] [--flood] [--peer st --peer urxvt]
    ... --flood --copies 4 --cpus 4-7     keys under four floods on four cores
"""
import argparse, os, pty, shutil, subprocess, sys, tempfile, time, tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from xdisplay import Display, bright_share  # noqa: E402

BOARD = os.path.join(HERE, "echo_board.py")
FONT = "DejaVu Sans Mono"
XK_z = 0x7A
# Side by side, never overlapping: a covered window reads back nothing.
PEERS = {
    "st": (["st", "-f", "%s:pixelsize=12" % FONT, "-g", "80x24+660+0", "-t", "bench-st", "-e"], "bench-st", 2),
    "urxvt": (["urxvt", "-fn", "xft:%s:pixelsize=12" % FONT, "-geometry", "80x24+0+420", "+sb", "-bg", "black", "-fg", "white", "-title", "bench-urxvt", "-e"],
              "bench-urxvt", 2),
}


class Subject:
    """One terminal under test: its window, its first cell, its board's log."""

    def __init__(self, name, disp, result):
        self.name, self.disp, self.result = name, disp, result
        self.far, self.visible = [], []

    def arrivals(self):
        try:
            with open(self.result) as f:
                return [float(v) for v in f.read().split()]
        except OSError:
            return []

    def cell_lit(self):
        x, y, w, h = self.cell
        return bright_share(self.disp.grab(self.win, x, y, w, h))


def start_ours(binary, disp, tmp, pin=(), name="ours", find=True):
    s = Subject("vexlume", disp, os.path.join(tmp, name))
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    s.pin = list(pin)
    s.procs = [subprocess.Popen(s.pin + [binary, os.ttyname(slave) + ":115200"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    os.close(slave)
    # By its pid too: another program on the display may show the same title.
    s.win = disp.find_window("Tessarine", pid=s.procs[0].pid) if find else None
    s.cell = (0, 16, 8, 12)  # the first cell below the status row, 8x12 cells
    s.master = master
    return s


def start_board(s, flood):
    if hasattr(s, "master"):
        s.procs.append(subprocess.Popen(s.pin + [sys.executable, BOARD, s.result] + (["--flood"] if flood else []),
                                        stdin=s.master, stdout=s.master))


def start_peer(name, disp, tmp, flood, pin=(), copy=0):
    argv, title, border = PEERS[name]
    s = Subject(name, disp, os.path.join(tmp, "%s%d" % (name, copy)))
    if copy:  # a load copy: a title of its own, so the first copy's window is the one found
        argv = [title + "-load" if a == title else a for a in argv]
    s.procs = [subprocess.Popen(list(pin) + argv + [sys.executable, BOARD, s.result, "--raw"] + (["--flood"] if flood else []),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    if copy:
        return s
    s.win = disp.find_window(title)
    geo = subprocess.check_output(["xdotool", "getwindowgeometry", str(s.win)], text=True)
    width, height = (int(v) for v in geo.split("Geometry:")[1].split()[0].split("x"))
    cw, ch = (width - 2 * border) // 80, (height - 2 * border) // 24
    s.cell = (border, border, cw, ch)
    return s


def press(s, flood, timeout=1.0):
    """One key: the far-end and on-screen times in ms (None if not seen)."""
    before = len(s.arrivals())
    s.disp.focus(s.win)
    time.sleep(0.05)
    t0 = time.monotonic()
    s.disp.key(XK_z)
    seen = None
    while time.monotonic() - t0 < timeout and not flood:
        share = s.cell_lit()
        if 0.03 < share < 0.75:
            seen = time.monotonic()
            break
    while time.monotonic() - t0 < timeout and len(s.arrivals()) <= before:
        time.sleep(0.001)
    got = s.arrivals()
    far = (got[before] - t0) * 1000 if len(got) > before else None
    return far, (seen - t0) * 1000 if seen else None


def summary(values, name="", what=""):
    v = sorted(x for x in values if x is not None)
    if len(v) < len(values):
        print("warning: %s: %s for %d of %d keys only; the rest were not seen within the timeout"
              % (name, what, len(v), len(values)), file=sys.stderr, flush=True)
    if not v:
        return "n=0", float("nan")
    return "median %5.1f worst %5.1f (n=%d)" % (v[len(v) // 2], v[-1], len(v)), v[len(v) // 2]


def stop(subjects):
    for s in subjects:
        for p in s.procs:
            p.terminate()
        for p in s.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if hasattr(s, "master"):
            os.close(s.master)
            del s.master
    time.sleep(0.5)  # their windows gone before the next kind starts


def under_copies(a, disp, tmp, kinds):
    """Keys to the first of a.copies flooding copies of each kind, one kind
    at a time, a.rounds turns; every copy and board pinned to a.cpus."""
    pin = ["taskset", "-c", a.cpus] if a.cpus else []
    results = {k: Subject(k, disp, "") for k in kinds}
    per_turn = max(1, a.keys // a.rounds)
    for turn in range(a.rounds):
        for kind in kinds:
            running = []
            try:
                if kind == "vexlume":
                    first = start_ours(a.binary, disp, tmp, pin, "ours%d" % turn)
                    running.append(first)
                    for c in range(1, a.copies):
                        running.append(start_ours(a.binary, disp, tmp, pin, "ours%d-%d" % (turn, c), find=False))
                    time.sleep(1.0)
                    for s in running:
                        start_board(s, True)
                else:
                    first = start_peer(kind, disp, tmp, True, pin, 0)
                    running.append(first)
                    for c in range(1, a.copies):
                        running.append(start_peer(kind, disp, tmp, True, pin, c))
                time.sleep(1.5)
                for _ in range(per_turn):
                    far, _ = press(first, True)
                    results[kind].far.append(far)
                    time.sleep(0.1)
            finally:
                stop(running)
    for kind in kinds:
        print("%-8s key->far end under %d floods%s %s" % (
            kind, a.copies, " on cores " + a.cpus if a.cpus else "",
            summary(results[kind].far, kind, "key->far end")[0]), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--keys", type=int, default=40)
    ap.add_argument("--flood", action="store_true")
    ap.add_argument("--copies", type=int, default=1, help="with --flood: flooding copies of each terminal at once")
    ap.add_argument("--cpus", help="with --copies: the cores (a taskset list) every copy and board runs on")
    ap.add_argument("--rounds", type=int, default=2, help="with --copies: turns through the terminal kinds")
    ap.add_argument("--peer", action="append", default=None, help="default: st and urxvt where installed")
    a = ap.parse_args()
    disp = Display()
    tmp = tempfile.mkdtemp(prefix="vexlume-keys-")
    subjects = []
    try:
        names = [n for n in (a.peer if a.peer is not None else list(PEERS)) if shutil.which(PEERS[n][0][0])]
        if a.flood and a.copies > 1:
            return under_copies(a, disp, tmp, ["vexlume"] + names)
        ours = start_ours(a.binary, disp, tmp)
        subjects.append(ours)
        for name in names:
            subjects.append(start_peer(name, disp, tmp, a.flood))
        time.sleep(1.0)
        start_board(ours, a.flood)
        time.sleep(1.0)
        for _ in range(a.keys):
            for s in subjects:  # interleaved: load hits every terminal alike
                far, seen = press(s, a.flood)
                s.far.append(far); s.visible.append(seen)
                time.sleep(0.25 if not a.flood else 0.1)  # the board clears the line
        base = {}
        for s in subjects:
            far_text, far_med = summary(s.far, s.name, "key->far end")
            line = "%-8s key->far end %s" % (s.name, far_text)
            if not a.flood:
                seen_text, seen_med = summary(s.visible, s.name, "key->echo on screen")
                line += " | key->echo on screen %s" % seen_text
                base[s.name] = seen_med
            print(line, flush=True)
        for s in subjects[1:]:
            if not a.flood and base.get(s.name):
                print("echo on screen, vexlume/%s: %.2f" % (s.name, base["vexlume"] / base[s.name]))
    finally:
        stop(subjects)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

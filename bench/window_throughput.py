#!/usr/bin/env python3
"""The whole program's receive speed against other terminals, all timed the
same way, inside the terminal: a board program (flood_board.py) writes a
workload to the terminal with an ENQ every 4 KiB, asks for a cursor report
and times from the first byte written to the report's arrival. Terminal
start and exit are outside the clock.

In the same run, for every workload:
- the pseudo-terminal pair's own ceiling: the same board into a pty pair
  whose other end only reads (and answers the request);
- vexlume: MB/s to the report, how many ENQs were answered (all of them, or
  bytes were lost), its CPU share, and the time from the report to the final
  picture on screen (the text layer read back until it stops changing, the
  cursor cell left out);
- each peer (urxvt, st, xterm; absent ones are skipped) with a fixed font and
  80x24: the same MB/s, CPU share and final picture, and the ratios.
Every terminal's CPU is read from /proc/PID/stat the moment the board starts
and the moment the report comes (the board tells a named pipe), not sampled;
shares print in tenths of a per cent. A run where every terminal sits at the
pty pair's ceiling says so: it then compares the pty, not the terminals.
Runs are interleaved (ceiling, vexlume, peers, again) so load hits them alike;
medians are printed.

    DISPLAY=:99 bench/window_throughput.py build/vexlume [OLD_BUILD] [--runs 3] [--peer urxvt --peer st]
    ... --rate 92000 --seconds 30     paced instead of full speed
"""
import argparse, hashlib, os, pty, random, select, shutil, subprocess, sys, tempfile, time, tty

HERE = os.path.dirname(os.path.abspath(__file__))
BOARD = os.path.join(HERE, "flood_board.py")
MIB = 1 << 20
FONT = "DejaVu Sans Mono"

# How each peer is started with a fixed font and size; the board follows.
PEERS = {
    "urxvt": ["urxvt", "+sb", "-fn", "xft:%s:pixelsize=12" % FONT, "-geometry", "80x24", "-bg", "black", "-fg", "white", "-title", "bench-peer", "-e"],
    "st": ["st", "-f", "%s:pixelsize=12" % FONT, "-g", "80x24", "-t", "bench-peer", "-e"],
    "xterm": ["xterm", "-fa", FONT, "-fs", "9", "-geometry", "80x24", "-bg", "black", "-fg", "white", "-T", "bench-peer", "-e"],
}

# vexlume's text layer in its window at the default 8x12 cells.
SCREEN_TOP, CELL_W, CELL_H = 16, 8, 12


def workloads(size):
    rnd = random.Random(1)
    words = "the quick brown fox jumps over lazy dog 0123456789 PRINT GOTO LINE".split()
    def plain():
        out = []
        n = 0
        while n < size:
            line = " ".join(rnd.choice(words) for _ in range(14))[:78].ljust(78) + "\r\n"
            out.append(line); n += len(line)
        return "".join(out).encode()
    def scroll():
        out = []; n = 0
        while n < size:
            line = "%d OK\r\n" % rnd.randrange(100000)
            out.append(line); n += len(line)
        return "".join(out).encode()
    def escape():
        out = []; n = 0
        while n < size:
            s = "\x1b[%d;%dH\x1b[3%dm%s\x1b[0m\x1b[K" % (rnd.randrange(1, 25), rnd.randrange(1, 70), rnd.randrange(8), rnd.choice(words))
            out.append(s); n += len(s)
        return "".join(out).encode()
    p, s, e = plain(), scroll(), escape()
    mix = b"".join(p[i:i + 4096] + s[i:i + 2048] + e[i:i + 4096] for i in range(0, size, 10240))[:size]
    return {"plain": p[:size], "scroll": s[:size], "escape": e[:size], "mix": mix}


def with_enqs(data, every=4096):
    parts = [data[i:i + every] + b"\x05" for i in range(0, len(data), every)]
    return b"".join(parts), len(parts)


def proc_cpu(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_result(path):
    with open(path) as f:
        start, end, acks, report = f.read().split()
    return float(start), float(end), int(acks), report


def wait_result(path, timeout=10.0):
    """The result once the board has written it whole."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return read_result(path)
        except (OSError, ValueError):
            if time.monotonic() > deadline:
                raise
            time.sleep(0.0005)


def rate_args(rate):
    return ["--rate", str(rate)] if rate else []


def run_ceiling(datafile, size, rate):
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    result = datafile + ".ceiling"
    reader = subprocess.Popen([sys.executable, BOARD, "--answer", str(size)], stdin=slave, stdout=slave)
    board = subprocess.Popen([sys.executable, BOARD, datafile, result] + rate_args(rate), stdin=master, stdout=master)
    board.wait(600)
    reader.kill(); reader.wait()
    os.close(master); os.close(slave)
    start, end, _, _ = read_result(result)
    return end - start


def window_size(win):
    geo = subprocess.check_output(["xdotool", "getwindowgeometry", str(win)], text=True)
    return tuple(int(v) for v in geo.split("Geometry:")[1].split()[0].split("x"))


def wait_final_picture(disp, win, report=None, settle=0.4):
    """Seconds from now until the picture stops changing: the first read
    equal to the one after settle seconds of no change. With a cursor
    report, ours: the text layer, the blinking cursor's cell left out; else
    a peer's whole window (their cursors do not blink)."""
    if report:
        row, col = (int(v) for v in report.rstrip("R").split(";"))
        top, (w, h) = SCREEN_TOP, (80 * CELL_W, 24 * CELL_H)
    else:
        top, (w, h) = 0, window_size(win)
    t0 = time.monotonic()
    first_of_last, last = None, None
    while True:
        pixels = bytearray(disp.grab(win, 0, top, w, h) or b"")
        now = time.monotonic()
        for y in range((row - 1) * CELL_H, row * CELL_H) if report else ():
            a = (y * w + (col - 1) * CELL_W) * 4
            pixels[a:a + CELL_W * 4] = bytes(CELL_W * 4)
        digest = hashlib.md5(pixels).digest()
        if digest != last:
            last, first_of_last = digest, now
        elif now - first_of_last >= settle:
            return first_of_last - t0


class Span:
    """The board's start and end as it tells them through a named pipe,
    and the terminal's CPU read at each."""

    def __init__(self, tmp, name):
        self.path = os.path.join(tmp, name + ".fifo")
        if os.path.exists(self.path):
            os.unlink(self.path)
        os.mkfifo(self.path)
        # Read and write: the open does not wait for the board, and reads
        # wait for its words rather than seeing an end of file.
        self.fd = os.open(self.path, os.O_RDWR)
        self.buf = b""

    def wait(self, word, timeout=600):
        deadline = time.monotonic() + timeout
        while (word + "\n").encode() not in self.buf:
            r, _, _ = select.select([self.fd], [], [], max(0.0, deadline - time.monotonic()))
            if not r:
                raise RuntimeError("the board never said %r" % word)
            self.buf += os.read(self.fd, 256)
        self.buf = self.buf.split((word + "\n").encode(), 1)[1]

    def close(self):
        os.close(self.fd)
        os.unlink(self.path)


def run_ours(binary, datafile, enqs, rate, disp):
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    path = os.ttyname(slave)
    proc = subprocess.Popen([binary, path + ":115200"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(slave)
    win = disp.find_window("Tessarine") if disp else None
    time.sleep(0.5)  # port open, first paint done
    result = datafile + ".ours"
    if os.path.exists(result):
        os.unlink(result)  # a run before this one left its own
    span = Span(os.path.dirname(datafile), "ours")
    board = subprocess.Popen([sys.executable, BOARD, datafile, result, "--fifo", span.path] + rate_args(rate),
                             stdin=master, stdout=master)
    span.wait("start")
    cpu0 = proc_cpu(proc.pid)
    span.wait("end")
    cpu1 = proc_cpu(proc.pid)
    ended = time.monotonic()
    # The board writes its result just after telling the end; the picture is
    # read back before waiting for it to exit, which takes a Python process
    # some 10 ms and is no part of the terminal's time.
    start, end, acks, report = wait_result(result)
    picture = (time.monotonic() - ended) + wait_final_picture(disp, win, report) if win else None
    board.wait(600)
    proc.terminate(); proc.wait(5)
    os.close(master)
    span.close()
    return end - start, acks, enqs, (cpu1 - cpu0) / (end - start), picture


def run_peer(term, datafile, rate, disp):
    result = datafile + "." + term
    if os.path.exists(result):
        os.unlink(result)
    span = Span(os.path.dirname(datafile), term)
    # The board stays while the picture settles.
    hold = "3" if disp else "0.3"
    proc = subprocess.Popen(PEERS[term] + [sys.executable, BOARD, datafile, result, "--raw", "--hold", hold,
                                           "--fifo", span.path] + rate_args(rate),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = disp.find_window("bench-peer") if disp else None
    span.wait("start")
    cpu0 = proc_cpu(proc.pid)
    span.wait("end")
    cpu1 = proc_cpu(proc.pid)
    ended = time.monotonic()
    picture = (time.monotonic() - ended) + wait_final_picture(disp, win) if win else None
    proc.wait(600)
    span.close()
    start, end, _, _ = read_result(result)
    return end - start, (cpu1 - cpu0) / (end - start), picture


def median(values):
    v = sorted(values)
    return v[len(v) // 2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="+", help="one or more builds, run side by side (before and after)")
    ap.add_argument("--runs", type=int, default=3)
    # At 100 MB/s a smaller flood is over before the terminals are warm.
    ap.add_argument("--size", type=int, default=25 * MIB)
    ap.add_argument("--peer", action="append", default=None, help="default: urxvt, st, xterm where installed")
    ap.add_argument("--rate", type=float, help="bytes per second, paced")
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--only", help="one workload")
    ap.add_argument("--no-picture", action="store_true", help="skip reading the screen back")
    a = ap.parse_args()
    peers = [p for p in (a.peer if a.peer is not None else list(PEERS)) if shutil.which(PEERS[p][0])]
    disp = None
    if not a.no_picture:
        sys.path.insert(0, HERE)
        from xdisplay import Display
        disp = Display()
    size = int(a.rate * a.seconds) if a.rate else a.size
    tmp = tempfile.mkdtemp(prefix="vexlume-throughput-")
    try:
        for name, data in workloads(size).items():
            if a.only and name != a.only:
                continue
            marked, enqs = with_enqs(data)
            datafile = os.path.join(tmp, name)
            with open(datafile, "wb") as f:
                f.write(marked)
            mb = len(marked) / 1e6
            ceiling, theirs = [], {p: [] for p in peers}
            ours = {b: [] for b in a.binary}
            for _ in range(a.runs):
                ceiling.append(run_ceiling(datafile, len(marked), a.rate))
                for b in a.binary:
                    ours[b].append(run_ours(b, datafile, enqs, a.rate, disp))
                for p in peers:
                    theirs[p].append(run_peer(p, datafile, a.rate, disp))
            c = mb / median(ceiling)
            line = "%-6s pty %6.1f MB/s" % (name, c)
            first = None
            speeds = []
            for b in a.binary:
                runs = ours[b]
                v = mb / median(r[0] for r in runs)
                first = first or v
                speeds.append(v)
                lost = sum(1 for r in runs if r[1] != r[2])
                line += " | %s %6.1f MB/s (%.2fx pty) ACK %d/%d lossy runs %d cpu %5.1f%%" % (
                    b if len(a.binary) > 1 else "vexlume", v, v / c, median(r[1] for r in runs), enqs, lost,
                    100 * median(r[3] for r in runs))
                if disp:
                    line += " picture +%.0f ms" % (1000 * median(r[4] for r in runs))
            for p in peers:
                t = mb / median(r[0] for r in theirs[p])
                speeds.append(t)
                line += " | %s %6.1f MB/s (%.2fx pty) cpu %5.1f%%" % (p, t, t / c, 100 * median(r[1] for r in theirs[p]))
                if disp:
                    line += " picture +%.0f ms" % (1000 * median(r[2] for r in theirs[p]))
                line += " ours/%s %.2f" % (p, first / t)
            print(line, flush=True)
            # Paced, every terminal keeps the rate: only a flood can sit at the ceiling.
            if not a.rate and speeds and min(speeds) >= 0.9 * c:
                print("note: %s: every terminal ran at 0.9x the pty pair's ceiling or more; this compares the pty, "
                      "not the terminals (try --rate, or a workload that costs them more)" % name, flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""File transfers through vexlume against lrzsz run directly, in one run.

For XMODEM (CRC, 128-byte blocks), XMODEM-1K, YMODEM (a batch of two files)
and ZMODEM, 1 MB of random bytes goes each way over a pseudo-terminal pair
(socat) at 115200: once with vexlume --send/--receive on our end and lrzsz on
the far end, once with lrzsz on both ends ("direct", the same transfer
without us). Each time from our end's start to the receiver's exit with the file whole. Every received file is compared byte for byte. Prints the
median of the runs and the ratio ours/direct.

A pty pair moves bytes at memory speed whatever the baud rate, so this
measures our overhead at its largest; on a real 115200 line the line's own
time dominates both.

    bench/transfer_bench.py build/vexlume [--runs 3] [--bytes 1048576]
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# name, our --send/--receive word, far/direct sender argv, far/direct receiver argv, files
CASES = [
    ("XMODEM CRC", "xmodem", ["sx"], ["rx", "-c"], 1),
    ("XMODEM-1K", "xmodem-1k", ["sx", "-k"], ["rx", "-c"], 1),
    ("YMODEM batch", "ymodem", ["sb"], ["rb"], 2),
    ("ZMODEM", "zmodem", ["sz"], ["rz"], 1),
]


class FarEnd:
    """socat with a pty whose far end runs an lrzsz program in a folder.

    The far program's standard input and output are socat's socket pair,
    not a second pty: lrzsz flushes its tty's output as it exits
    (TCIOFLUSH), which on a pty pair can drop its last ACK before socat has
    passed it on, and the sender then waits for a retry; that would measure
    luck, not us.
    """

    def __init__(self, root, argv, cwd):
        self.tty = os.path.join(root, "tty")
        command = "cd %s && exec %s 2>/dev/null" % (cwd, " ".join(argv))
        self.proc = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + self.tty, "SYSTEM:" + command],
                                     stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(self.tty):
                break
            time.sleep(0.01)
        time.sleep(0.1)  # socat lets go of the pty once set up

    def wait(self, timeout):
        return self.proc.wait(timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def run_on_tty(argv, tty, cwd):
    """lrzsz on our end of the pty, relayed by socat as vexlume relays it,
    so neither end's lrzsz has a tty to flush as it exits."""
    command = "cd %s && exec %s 2>/dev/null" % (cwd, " ".join(argv))
    return subprocess.Popen(["socat", "FILE:%s,raw,echo=0" % tty, "SYSTEM:" + command], stderr=subprocess.DEVNULL)


def make_files(folder, count, total, seed):
    names = []
    for i in range(count):
        name = "file%d.bin" % i
        with open(os.path.join(folder, name), "wb") as f:
            f.write(os.urandom(total // count))
        names.append(name)
    return names


def same(src, dst, names):
    for n in names:
        d = os.path.join(dst, n if os.path.exists(os.path.join(dst, n)) else "got")
        if not filecmp.cmp(os.path.join(src, n), d, shallow=False):
            return False
    return True


def one_run(vexlume, case, direction, how, total):
    name, word, send_argv, recv_argv, count = case
    root = tempfile.mkdtemp(prefix="vexlume-xbench-")
    src, dst = os.path.join(root, "src"), os.path.join(root, "dst")
    os.mkdir(src)
    os.mkdir(dst)
    names = make_files(src, count, total, 1)
    files = [os.path.join(src, n) for n in names]
    xmodem = word.startswith("xmodem")
    recv_tail = ["got"] if xmodem else []
    # The receiver starts first and waits; the sender (ours or lrzsz's,
    # on the pty) starts a moment later, the same way in both modes.
    target = os.path.join(dst, "got") if xmodem else dst
    far = None
    try:
        if direction == "send":
            far = FarEnd(root, recv_argv + recv_tail, dst)
            start = time.monotonic()
            if how == "direct":
                ours = run_on_tty(send_argv + files, far.tty, src)
            else:
                args = [vexlume] + sum([["--send", word + ":" + f] for f in files], []) + [far.tty + ":115200"]
                ours = subprocess.Popen(args, stderr=subprocess.DEVNULL)
        else:
            far = FarEnd(root, send_argv + files, src)
            start = time.monotonic()
            if how == "direct":
                ours = run_on_tty(recv_argv + recv_tail, far.tty, dst)
            else:
                ours = subprocess.Popen([vexlume, "--receive", word + ":" + target, far.tty + ":115200"],
                                        stderr=subprocess.DEVNULL)
        # Timed to the receiver's exit, when the file is whole.
        receiver, sender = (far, ours) if direction == "send" else (ours, far)
        ok = receiver.wait(600) == 0
        elapsed = time.monotonic() - start
        try:
            ok = sender.wait(30) == 0 and ok
        except subprocess.TimeoutExpired:
            ok = False
        ok = ok and same(src, dst, names)
    finally:
        if far:
            far.close()
        shutil.rmtree(root, ignore_errors=True)
    return elapsed, ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexlume")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--bytes", type=int, default=1 << 20)
    a = ap.parse_args()
    print("%-14s %-8s %10s %10s %7s" % ("protocol", "way", "ours s", "direct s", "ratio"), flush=True)
    failed = False
    for case in CASES:
        for direction in ("send", "receive"):
            ours, direct, bad = [], [], []
            for _ in range(a.runs):
                t, ok = one_run(a.vexlume, case, direction, "ours", a.bytes)
                if not ok:
                    bad.append("ours")
                ours.append(t)
                t, ok = one_run(a.vexlume, case, direction, "direct", a.bytes)
                if not ok:
                    bad.append("direct")
                direct.append(t)
            failed |= bool(bad)
            mo, md = statistics.median(ours), statistics.median(direct)
            print("%-14s %-8s %10.3f %10.3f %7.2f %s" % (case[0], direction, mo, md, mo / md,
                                                         "not whole: " + ",".join(bad) if bad else ""), flush=True)
    if failed:
        print("some transfer did not arrive whole", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A long flood with ENQs in it, from the far end of a pty pair: the built
program must answer every ENQ (with ACK) however long the flood runs.

    enq_soak.py VEXLUME [--seconds 600] [--rate 1000000]

Starts a private Xvfb when DISPLAY is unset and the offscreen platform
otherwise asked; prints the bytes sent, ENQs sent, ACKs received and the
program's peak RSS."""
import argparse, os, pty, select, subprocess, sys, tempfile, time, tty

LINE = b"soak line 0123456789 abcdefghijklmnopqrstuvwxyz \x1b[1;33mcolour\x1b[0m\r\n"


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexlume")
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--rate", type=int, default=1_000_000)
    a = ap.parse_args()
    master, slave = pty.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    name = os.ttyname(slave)
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"),
               XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="vexlume-soak."))
    app = subprocess.Popen([a.vexlume, f"{name}:115200"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    chunk = LINE * 200 + b"\x05"
    sent = enqs = acks = 0
    peak = 0
    start = time.monotonic()
    next_rss = start
    while time.monotonic() - start < a.seconds:
        due = start + sent / a.rate
        now = time.monotonic()
        r, w, _ = select.select([master], [master] if now >= due else [], [], max(0.0, min(0.01, due - now)))
        if r:
            acks += os.read(master, 65536).count(b"\x06")
        if w:
            n = os.write(master, chunk)
            if n == len(chunk):
                enqs += 1
            else:
                # Rare short write: send the rest before counting the ENQ.
                rest = chunk[n:]
                while rest:
                    select.select([], [master], [])
                    rest = rest[os.write(master, rest):]
                enqs += 1
            sent += len(chunk)
        if now >= next_rss:
            peak = max(peak, rss_kb(app.pid))
            next_rss = now + 1
    deadline = time.monotonic() + 10
    while acks < enqs and time.monotonic() < deadline:
        r, _, _ = select.select([master], [], [], 0.2)
        if r:
            acks += os.read(master, 65536).count(b"\x06")
    app.terminate()
    app.wait(timeout=10)
    print(f"{a.seconds:.0f} s at {a.rate} B/s: sent {sent} bytes, {enqs} ENQs, {acks} ACKs, "
          f"peak RSS {peak / 1024:.1f} MB")
    return 0 if acks == enqs else 1


if __name__ == "__main__":
    sys.exit(main())

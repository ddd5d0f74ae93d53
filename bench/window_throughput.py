#!/usr/bin/env python3
"""The whole program's receive speed, measured from outside.

Starts the built program on a pseudo-terminal given on its command line,
writes a workload into the other end at full speed with an ENQ every 4 KiB,
then asks for a cursor report and times until it comes back. Prints MB/s
and how many of the ENQs were answered with ACK (all of them, or bytes were
lost). With --peer it also times other terminals showing the same bytes
(`TERM -e cat FILE`, timed until they exit) for a ratio in the same run.

    DISPLAY=:99 bench/window_throughput.py build/vexlume [--runs 3] [--peer urxvt --peer st]
    ... --rate 92000 --seconds 30     paced instead of full speed
"""
import argparse, os, pty, random, select, subprocess, sys, tempfile, time, tty

MIB = 1 << 20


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


def run_ours(binary, data, enqs, rate=None):
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    path = os.ttyname(slave)
    env = dict(os.environ)
    proc = subprocess.Popen([binary, path + ":115200"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(slave)
    time.sleep(1.5)  # window up and port open
    os.set_blocking(master, False)
    payload = data + b"\x1b[6n"
    replies = bytearray()
    start = time.monotonic()
    sent = 0
    cpu0 = proc_cpu(proc.pid)
    deadline = start + 300
    while time.monotonic() < deadline:
        want_write = sent < len(payload)
        if rate and want_write:
            allowed = int((time.monotonic() - start) * rate) - sent
            want_write = allowed > 0
        r, w, _ = select.select([master], [master] if want_write else [], [], 0.01)
        if r:
            try:
                replies += os.read(master, 65536)
            except BlockingIOError:
                pass
            if sent >= len(payload) and b"R" in replies[replies.rfind(b"\x1b["):]:
                break
        if w:
            chunk = payload[sent:sent + 65536]
            if rate:
                chunk = chunk[:max(1, int((time.monotonic() - start) * rate) - sent)]
            try:
                sent += os.write(master, chunk)
            except BlockingIOError:
                pass
    elapsed = time.monotonic() - start
    cpu = proc_cpu(proc.pid) - cpu0
    proc.terminate(); proc.wait(5)
    os.close(master)
    acks = replies.count(b"\x06")
    return len(data) / elapsed / 1e6, acks, enqs, cpu / elapsed


def proc_cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_peer(term, data):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data)
    try:
        start = time.monotonic()
        subprocess.run([term, "-e", "cat", f.name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return len(data) / (time.monotonic() - start) / 1e6
    finally:
        os.unlink(f.name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--size", type=int, default=3 * MIB)
    ap.add_argument("--peer", action="append", default=[])
    ap.add_argument("--rate", type=float, help="bytes per second, paced")
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--only", help="one workload")
    a = ap.parse_args()
    size = int(a.rate * a.seconds) if a.rate else a.size
    for name, data in workloads(size).items():
        if a.only and name != a.only:
            continue
        marked, enqs = with_enqs(data)
        ours = [run_ours(a.binary, marked, enqs, a.rate) for _ in range(a.runs)]
        ours.sort()
        med = ours[len(ours) // 2]
        lost = sum(1 for r in ours if r[1] != r[2])
        line = "%-7s vexlume %6.2f MB/s (min %.2f max %.2f)  ACK %d/%d  runs losing bytes: %d  cpu %.0f%%" % (
            name, med[0], ours[0][0], ours[-1][0], med[1], med[2], lost, med[3] * 100)
        for term in a.peer:
            t = sorted(run_peer(term, data) for _ in range(a.runs))[a.runs // 2]
            line += "  %s %6.2f MB/s (ratio %.2f)" % (term, t, med[0] / t)
        print(line, flush=True)


if __name__ == "__main__":
    main()

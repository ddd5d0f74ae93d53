#!/usr/bin/env python3
"""What an idle window costs, measured from outside: CPU share and wake-ups
per second (context switches of all its threads) while offline, connected
in the first minute after some data arrived, and connected from the second
minute on; plus CPU at a paced rate (a board writing text lines at BYTES/s).
Several binaries run side by side in the same run, so load hits them alike.

    DISPLAY=:99 bench/idle_cpu.py build/vexlume [OTHER_BINARY ...] [--offline 20] [--after 60] [--late 20]
    ... --rate 92000 --seconds 20      CPU while a board writes at that rate
"""
import argparse, os, pty, subprocess, time, tty


def sample(pid):
    """CPU seconds of pid (threads that ended included) and the context
    switches of its live threads (a thread that ends takes its count along)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    switches = 0
    for t in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, t)) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    return cpu, switches


def measure(procs, seconds, during=None):
    before = {p.pid: sample(p.pid) for p in procs}
    t0 = time.monotonic()
    while time.monotonic() - t0 < seconds:
        if during:
            during(time.monotonic() - t0)
        else:
            time.sleep(0.1)
    dt = time.monotonic() - t0
    out = []
    for p in procs:
        c, s = sample(p.pid)
        out.append((100 * (c - before[p.pid][0]) / dt, (s - before[p.pid][1]) / dt))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--offline", type=float, default=20)
    ap.add_argument("--after", type=float, default=60)
    ap.add_argument("--late", type=float, default=20)
    ap.add_argument("--rate", type=float, action="append", default=[])
    ap.add_argument("--seconds", type=float, default=20)
    a = ap.parse_args()
    offline = [subprocess.Popen([b], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for b in a.binaries]
    time.sleep(2)
    report = {b: [] for b in a.binaries}
    for b, r in zip(a.binaries, measure(offline, a.offline)):
        report[b].append("offline %.2f%% %.0f/s" % r)
    for p in offline:
        p.terminate(); p.wait(5)
    masters, online = [], []
    for b in a.binaries:
        m, s = pty.openpty()
        tty.setraw(m); tty.setraw(s)
        online.append(subprocess.Popen([b, os.ttyname(s) + ":115200"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(s)
        masters.append(m)
    time.sleep(2)
    line = b"10 PRINT \"HELLO\"                                                        \r\n"
    for rate in a.rate:
        sent = [0] * len(masters)

        def pace(elapsed):
            for i, m in enumerate(masters):
                os.set_blocking(m, False)
                try:
                    while sent[i] < elapsed * rate:
                        sent[i] += os.write(m, line)
                except BlockingIOError:
                    pass  # that window is behind: the line holds the rest
                try:
                    os.read(m, 65536)
                except BlockingIOError:
                    pass
            time.sleep(0.01)

        for b, r in zip(a.binaries, measure(online, a.seconds, pace)):
            report[b].append("%.0f KB/s %.2f%% %.0f/s" % ((rate / 1000,) + r))
        time.sleep(2)
    for m in masters:
        os.set_blocking(m, True)
        os.write(m, b"OK\r\n")
    time.sleep(0.2)
    for b, r in zip(a.binaries, measure(online, a.after)):
        report[b].append("first minute after data %.2f%% %.0f/s" % r)
    if a.late:
        rest = max(0.0, 120 - a.after)
        time.sleep(rest)
        for b, r in zip(a.binaries, measure(online, a.late)):
            report[b].append("after two minutes %.2f%% %.0f/s" % r)
    for p in online:
        p.terminate(); p.wait(5)
    for b in a.binaries:
        print("%s: %s" % (b, "; ".join(report[b])))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Receive speed through a network port against the same flood through a
pseudo-terminal pair, in one run: the same board program (flood_board.py)
writes a workload with an ENQ every 4 KiB and asks for a cursor report at
the end, timed from its first byte to the report's arrival, inside the
board. For tcp:// the board's stdin and stdout are the socket a local server
accepted from vexlume; for the pty, the master of the pair vexlume opened.
Runs alternate (pty, tcp, pty, ...) so load hits both alike; medians, the
ratio, and whether every ENQ was answered (nothing lost). Offscreen: no
display needed.

    bench/net_throughput.py build/vexlume [--runs 3] [--size 8388608] [--via tcp|rfc2217]

--via rfc2217 puts a real ser2net between (its connector a pty pair whose
far end the board holds), for the whole server path.
"""
import argparse, os, pty, random, socket, subprocess, sys, tempfile, time, tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ser2net_server import Ser2net  # noqa: E402

BOARD = os.path.join(HERE, "flood_board.py")
MIB = 1 << 20


def workload(size):
    rnd = random.Random(1)
    words = "the quick brown fox jumps over lazy dog 0123456789 PRINT GOTO LINE".split()
    out, n, since = [], 0, 0
    while n < size:
        line = " ".join(rnd.choice(words) for _ in range(14))[:78].ljust(78) + "\r\n"
        out.append(line)
        n += len(line)
        since += len(line)
        if since >= 4096:
            out.append("\x05")
            since = 0
    data = "".join(out).encode()
    return data, data.count(b"\x05")


def read_result(path):
    start, end, acks, _ = open(path).read().split()
    return float(start), float(end), int(acks)


def env():
    e = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    e["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="vexlume-bench-cfg.")
    return e


def board_on(fd, datafile, result):
    return subprocess.Popen([sys.executable, BOARD, datafile, result], stdin=fd, stdout=fd)


def run_pty(binary, datafile, result):
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    proc = subprocess.Popen([binary, os.ttyname(slave) + ":115200"], env=env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(slave)
    time.sleep(0.7)  # port open, first paint done
    board = board_on(master, datafile, result)
    board.wait(600)
    proc.terminate(); proc.wait(5)
    os.close(master)
    return read_result(result)


def run_tcp(binary, datafile, result):
    server = socket.socket()
    server.bind(("127.0.0.1", 0)); server.listen(1)
    proc = subprocess.Popen([binary, "tcp://127.0.0.1:%d:115200" % server.getsockname()[1]], env=env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    conn, _ = server.accept()
    time.sleep(0.7)
    board = board_on(conn.fileno(), datafile, result)
    board.wait(600)
    proc.terminate(); proc.wait(5)
    conn.close(); server.close()
    return read_result(result)


def run_rfc2217(binary, datafile, result, work):
    # ser2net's pty pair: its connector one end, the board the other.
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    server = Ser2net(work, [("b", "rfc2217", os.ttyname(slave))])
    proc = subprocess.Popen([binary, "rfc2217://127.0.0.1:%d:115200" % server.ports["b"]], env=env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    board = board_on(master, datafile, result)
    board.wait(600)
    proc.terminate(); proc.wait(5)
    server.stop()
    os.close(master); os.close(slave)
    return read_result(result)


def median(v):
    v = sorted(v)
    return v[len(v) // 2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--size", type=int, default=8 * MIB)
    ap.add_argument("--via", choices=["tcp", "rfc2217"], default="tcp")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="vexlume-netbench.")
    data, enqs = workload(a.size)
    datafile = os.path.join(work, "flood.bin")
    open(datafile, "wb").write(data)
    rates = {"pty": [], a.via: []}
    for run in range(a.runs):
        for kind in ("pty", a.via):
            result = os.path.join(work, "%s.%d" % (kind, run))
            if kind == "pty":
                start, end, acks = run_pty(a.binary, datafile, result)
            elif kind == "tcp":
                start, end, acks = run_tcp(a.binary, datafile, result)
            else:
                start, end, acks = run_rfc2217(a.binary, datafile, result, work)
            mbs = len(data) / MIB / (end - start)
            rates[kind].append(mbs)
            print("%-8s run %d: %6.1f MB/s, %d of %d ENQs answered" % (kind, run + 1, mbs, acks, enqs))
    p, n = median(rates["pty"]), median(rates[a.via])
    print("median: pty %.1f MB/s, %s %.1f MB/s: %.2fx" % (p, a.via, n, n / p))


if __name__ == "__main__":
    main()

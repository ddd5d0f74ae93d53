#!/usr/bin/env python3
"""Resident memory from outside, in one run: each build of ours at start and
after a flood (a listing, --mb MB through a pty pair, at a history of
--lines rows), beside the floor (build/qt_floor, a bare Qt 6 Widgets label
program: bench/build_floor.sh) and the peers st and urxvt after the same
flood through their own tty.

    DISPLAY=:99 bench/memory_rss.py build/vexlume [OLD_BUILD] [--lines 10000 --lines 1000000] [--mb 30]
"""
import argparse, os, pty, shutil, subprocess, sys, tempfile, time, tty

HERE = os.path.dirname(os.path.abspath(__file__))
BOARD = os.path.join(HERE, "flood_board.py")
FONT = "DejaVu Sans Mono"
PEERS = {
    "st": ["st", "-f", "%s:pixelsize=12" % FONT, "-g", "80x24", "-t", "bench-peer", "-e"],
    "urxvt": ["urxvt", "+sb", "-fn", "xft:%s:pixelsize=12" % FONT, "-geometry", "80x24", "-title", "bench-peer", "-e"],
}


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def listing(mb):
    stmts = ["PRINT \"VALUE\";X", "IF X>10 THEN GOSUB 2000", "FOR I=1 TO 100 STEP 2", "NEXT I", "A$=MID$(B$,I,1)",
             "GOTO 100", "REM ---- MAIN LOOP ----", "POKE 53280,0:POKE 53281,0", "X=X+1:Y=Y*2:Z=SIN(X)", "RETURN"]
    out, n, i = [], 0, 0
    while n < mb * 1e6:
        line = "%d %s%s\r\n" % (10 + 10 * (i % 6000), stmts[i % 10], (":" + stmts[(i * 7) % 10]) if i % 2 else "")
        out.append(line); n += len(line); i += 1
    return "".join(out).encode()


def settings_home(tmp, lines):
    home = os.path.join(tmp, "cfg%d" % lines)
    os.makedirs(os.path.join(home, "vexlume"), exist_ok=True)
    with open(os.path.join(home, "vexlume", "settings.reg"), "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]\n"
                "\"ScrollbackLines\"=dword:%08x\n" % lines)
    return home


def flood_ours(binary, datafile, home):
    master, slave = pty.openpty()
    tty.setraw(master); tty.setraw(slave)
    env = dict(os.environ, XDG_CONFIG_HOME=home)
    proc = subprocess.Popen([binary, os.ttyname(slave) + ":115200"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    os.close(slave)
    time.sleep(2)
    start = rss_mib(proc.pid)
    subprocess.run([sys.executable, BOARD, datafile, datafile + ".r"], stdin=master, stdout=master, timeout=600)
    time.sleep(1)
    after = rss_mib(proc.pid)
    proc.terminate(); proc.wait(5)
    os.close(master)
    return start, after


def flood_peer(name, datafile):
    proc = subprocess.Popen(PEERS[name] + [sys.executable, BOARD, datafile, datafile + "." + name, "--raw", "--hold", "3"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    start = rss_mib(proc.pid)
    while not os.path.exists(datafile + "." + name):
        time.sleep(0.1)
    time.sleep(1)
    after = rss_mib(proc.pid)
    proc.wait(30)
    return start, after


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="+")
    ap.add_argument("--lines", type=int, action="append", default=None)
    ap.add_argument("--mb", type=float, default=30)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="vexlume-rss-")
    try:
        datafile = os.path.join(tmp, "listing")
        with open(datafile, "wb") as f:
            f.write(listing(a.mb))
        floor = os.path.join(os.path.dirname(os.path.abspath(a.binary[0])), "qt_floor")
        base = None
        if os.path.exists(floor):
            p = subprocess.Popen([floor], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(2)
            base = rss_mib(p.pid)
            p.terminate(); p.wait(5)
            print("qt floor (one label): %.1f MiB" % base, flush=True)
        else:
            print("warning: no %s (bench/build_floor.sh builds it)" % floor, file=sys.stderr)
        for lines in a.lines or [10000, 1000000]:
            home = settings_home(tmp, lines)
            for b in a.binary:
                s, f = flood_ours(b, datafile, home)
                extra = " (floor +%.1f, +%.1f)" % (s - base, f - base) if base else ""
                print("%s history %d: start %.1f MiB, after %.0f MB %.1f MiB%s" % (b, lines, s, a.mb, f, extra), flush=True)
        for name in PEERS:
            if shutil.which(PEERS[name][0]):
                s, f = flood_peer(name, datafile)
                print("%s: start %.1f MiB, after %.0f MB %.1f MiB" % (name, s, a.mb, f), flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

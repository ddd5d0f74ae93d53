#!/usr/bin/env python3
"""Key -> echo on screen through a real ser2net, vexlume against picocom in st
through socat, timed the same way in one run (key_latency.py's press: a real
key press by XTest, then the first cell read back until its glyph is there).

Behind ser2net, each connector is one end of a socat pty pair and the same
echoing board (echo_board.py) holds the other. The subjects, their windows
side by side and pressed in turn, so load hits all alike:
  vexlume rfc2217://   ser2net's telnet(rfc2217) accepter
  vexlume tcp://       ser2net's raw tcp accepter, shared (max-connections 2)
  picocom (in st)      through `socat pty tcp:` to that same tcp port
  vexlume pty          the same board on a local pty pair, for the floor
With several clients on one port all see every echo; the board clears its
line between keys, so each window's first cell is blank before its own key.
A third client on the tcp port, a plain socket of this script's, times
ser2net's own part: from the board's read of a key (its echo written at once)
to the echo's arrival at the socket.
Prints medians, the worst case and the ratios against picocom.

    DISPLAY=:99 bench/net_key_echo.py build/vexlume [--keys 50]
"""
import argparse, os, shutil, socket, subprocess, sys, tempfile, threading, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from key_latency import BOARD, FONT, Subject, press, summary  # noqa: E402
from ser2net_server import Ser2net  # noqa: E402
from xdisplay import Display  # noqa: E402

# Where each window goes: side by side, never overlapping (a covered window
# reads back nothing).
PLACES = {"rfc2217": (0, 0), "tcp": (0, 330), "pty": (0, 660)}
ST_PLACE = "+680+0"


def wait_for(path, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise RuntimeError("%s never appeared" % path)
        time.sleep(0.02)


def pty_pair(tmp, name, procs):
    """A socat pty pair: the device end's path, the board end's path."""
    dev, board = os.path.join(tmp, name + "-dev"), os.path.join(tmp, name + "-board")
    procs.append(subprocess.Popen(["socat", "pty,raw,echo=0,link=" + dev, "pty,raw,echo=0,link=" + board],
                                  stderr=subprocess.DEVNULL))
    wait_for(dev); wait_for(board)
    return dev, board


def start_ours(binary, disp, tmp, name, port, result):
    s = Subject("vexlume " + name, disp, result)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config-" + name))
    s.procs = [subprocess.Popen([binary, port], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    s.win = disp.find_window("Tessarine", pid=s.procs[0].pid)
    subprocess.run(["xdotool", "windowmove", "--sync", str(s.win)] + [str(v) for v in PLACES[name]], check=True)
    s.cell = (0, 16, 8, 12)  # the first cell below the status row, 8x12 cells
    return s


def start_picocom(disp, tmp, port, result):
    s = Subject("picocom", disp, result)
    link = os.path.join(tmp, "picocom-tty")
    # socat's default: no TCP_NODELAY; keys 250 ms apart never wait for Nagle.
    s.procs = [subprocess.Popen(["socat", "pty,raw,echo=0,link=" + link, "tcp:127.0.0.1:%d" % port],
                                stderr=subprocess.DEVNULL)]
    wait_for(link)
    s.procs.append(subprocess.Popen(["st", "-f", "%s:pixelsize=12" % FONT, "-g", "80x24" + ST_PLACE, "-t", "bench-picocom",
                                     "-e", "picocom", "-q", "-l", "-b", "115200", link],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    s.win = disp.find_window("bench-picocom")
    geo = subprocess.check_output(["xdotool", "getwindowgeometry", str(s.win)], text=True)
    width, height = (int(v) for v in geo.split("Geometry:")[1].split()[0].split("x"))
    border = 2
    s.cell = (border, border, (width - 2 * border) // 80, (height - 2 * border) // 24)
    return s


class EchoWatch:
    """A plain client on the server's port: when each echoed key arrives."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.times = []
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while True:
            try:
                data = self.sock.recv(4096)
            except OSError:
                return
            if not data:
                return
            now = time.monotonic()
            self.times += [now] * data.count(b"z")

    def delays(self, board_times):
        """For each key the board read, ms until its echo reached the socket."""
        out, i = [], 0
        for t in board_times:
            while i < len(self.times) and self.times[i] < t:
                i += 1
            out.append((self.times[i] - t) * 1000 if i < len(self.times) else None)
        return out


def start_board(board, result, procs):
    fd = os.open(board, os.O_RDWR | os.O_NOCTTY)
    procs.append(subprocess.Popen([sys.executable, BOARD, result], stdin=fd, stdout=fd))
    os.close(fd)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--keys", type=int, default=50)
    a = ap.parse_args()
    for tool in ("ser2net", "socat", "st", "picocom", "xdotool"):
        if not shutil.which(tool):
            raise SystemExit("%s is not installed" % tool)
    disp = Display()
    tmp = tempfile.mkdtemp(prefix="vexlume-netkeys-")
    lines, subjects, server = [], [], None
    try:
        rfc_dev, rfc_board = pty_pair(tmp, "rfc", lines)
        tcp_dev, tcp_board = pty_pair(tmp, "tcp", lines)
        pty_dev, pty_board = pty_pair(tmp, "pty", lines)
        server = Ser2net(tmp, [("rfc", "rfc2217", rfc_dev), ("tcp", "tcp", tcp_dev, 3)])
        results = {k: os.path.join(tmp, k + ".times") for k in ("rfc", "tcp", "pty")}
        subjects.append(start_ours(a.binary, disp, tmp, "rfc2217",
                                   "rfc2217://127.0.0.1:%d:115200" % server.ports["rfc"], results["rfc"]))
        subjects.append(start_ours(a.binary, disp, tmp, "tcp", "tcp://127.0.0.1:%d:115200" % server.ports["tcp"],
                                   results["tcp"]))
        subjects.append(start_picocom(disp, tmp, server.ports["tcp"], results["tcp"]))
        subjects.append(start_ours(a.binary, disp, tmp, "pty", pty_dev + ":115200", results["pty"]))
        watch = EchoWatch(server.ports["tcp"])
        time.sleep(1.5)  # every client connected before the boards clear their screens
        for k, board in (("rfc", rfc_board), ("tcp", tcp_board), ("pty", pty_board)):
            start_board(board, results[k], lines)
        time.sleep(1.0)
        for _ in range(a.keys):
            for s in subjects:
                far, seen = press(s, False)
                s.far.append(far); s.visible.append(seen)
                time.sleep(0.25)  # the board clears the line
        medians = {}
        for s in subjects:
            far_text, _ = summary(s.far, s.name, "key->far end")
            seen_text, medians[s.name] = summary(s.visible, s.name, "key->echo on screen")
            print("%-16s key->board %s | key->echo on screen %s" % (s.name, far_text, seen_text), flush=True)
        board_times = subjects[1].arrivals()  # the tcp board: vexlume tcp's and picocom's keys
        print("%-16s board -> echo at a plain socket %s" % ("ser2net alone", summary(watch.delays(board_times))[0]))
        for s in subjects:
            if s.name != "picocom" and medians.get("picocom"):
                print("echo on screen, %s / picocom through socat: %.2f" % (s.name, medians[s.name] / medians["picocom"]))
    finally:
        for p in [p for s in subjects for p in s.procs] + lines:
            p.terminate()
        for p in [p for s in subjects for p in s.procs] + lines:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if server:
            server.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

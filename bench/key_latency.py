#!/usr/bin/env python3
"""Key latency under a flood, measured from outside: the built program on a
pseudo-terminal whose far end floods text at full speed while a key is typed
into the window (xdotool) twice a second; the time until the key arrives at
the far end. Needs a display: DISPLAY=:99 bench/key_latency.py build/vexlume"""
binary = sys.argv[1]
master, slave = pty.openpty(); tty.setraw(master); tty.setraw(slave)
path = os.ttyname(slave)
proc = subprocess.Popen([binary, path + ":115200"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(slave); time.sleep(1.5)
win = subprocess.check_output(["xdotool", "search", "--name", "Tessarine"]).split()[0].decode()
os.set_blocking(master, False)
chunk = (b"flood " * 13 + b"\r\n") * 800
lat = []; start = time.monotonic(); next_key = start + 1; pending = None; sent = 0
while time.monotonic() - start < 12:
    r, w, _ = select.select([master], [master], [], 0.005)
    if w:
        try: sent += os.write(master, chunk)
        except BlockingIOError: pass
    if r:
        try: data = os.read(master, 65536)
        except BlockingIOError: data = b""
        if pending and b"z" in data:
            lat.append((time.monotonic() - pending) * 1000); pending = None
    now = time.monotonic()
    if pending is None and now >= next_key:
        pending = time.monotonic()
        subprocess.Popen(["xdotool", "key", "--window", win, "z"])
        next_key = now + 0.5
proc.terminate(); proc.wait(5)
lat.sort()
print("flood %.1f MB/s; key latency ms: n=%d median %.0f max %.0f" % (sent / 12 / 1e6, len(lat), lat[len(lat)//2] if lat else -1, lat[-1] if lat else -1))

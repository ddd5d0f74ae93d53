"""A real ser2net for the benchmarks, on 127.0.0.1 with a YAML file of our
own: one connection per device, each at a port the system chose, telnet with
RFC 2217 or raw TCP. Started with -n (no daemon) and ended by its pid; the
lock files it leaves behind in the shared lock directory go with it."""
import os, socket, subprocess, time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Ser2net:
    def __init__(self, work, connections):
        """connections: (name, kind, device[, clients]) with kind "rfc2217"
        or "tcp"; clients > 1 lets that many share the port (the device's
        bytes go to all of them)."""
        self.ports = {}
        lines = []
        for row in connections:
            name, kind, device = row[:3]
            clients = row[3] if len(row) > 3 else 1
            port = self.ports[name] = free_port()
            accepter = "telnet(rfc2217),tcp" if kind == "rfc2217" else "tcp"
            lines.append("connection: &%s\n  accepter: %s,127.0.0.1,%d\n  connector: serialdev,%s,115200n81,local\n"
                         % (name, accepter, port, device))
            if clients > 1:
                lines.append("  options:\n    max-connections: %d\n" % clients)
        yaml = os.path.join(work, "ser2net.yaml")
        with open(yaml, "w") as f:
            f.write("".join(lines))
        self.proc = subprocess.Popen(["ser2net", "-n", "-c", yaml, "-P", os.path.join(work, "ser2net.pid")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        for port in self.ports.values():
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), 1).close()
                    break
                except OSError:
                    if time.monotonic() > deadline or self.proc.poll() is not None:
                        self.stop()
                        raise RuntimeError("ser2net does not listen on %d" % port)
                    time.sleep(0.05)
        # The probes' connections must be gone before a client connects.
        time.sleep(0.3)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for d in ("/run/lock", "/var/lock"):
            for name in os.listdir(d) if os.path.isdir(d) else []:
                path = os.path.join(d, name)
                try:
                    if name.startswith("LCK..") and open(path).read().strip() == str(self.proc.pid):
                        os.unlink(path)
                except OSError:
                    pass

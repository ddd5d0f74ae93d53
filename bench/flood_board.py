#!/usr/bin/env python3
"""The far end of a throughput run, the same program for every terminal: it
writes a workload to its terminal at full speed (or paced), then asks for a
cursor report and times from the first byte written to the report's arrival.
Inside a peer terminal (`TERM -e flood_board.py ...`) its terminal is its own
tty; for vexlume it runs on the master side of the pty pair, with that fd as
stdin and stdout. Writes "start end acks report" to RESULT, and a line to fd
--notify (if given) the moment the report came. With --fifo PATH it writes
"start" there just before its first byte and "end" the moment the report
came, so the caller reads the terminal's CPU exactly over that span.

    flood_board.py DATA RESULT [--rate BYTES_PER_S] [--raw] [--notify FD] [--fifo PATH] [--hold S]
    flood_board.py --answer SIZE     the pty ceiling's reader: drains SIZE
                                     bytes and the request, then answers it
"""
import argparse, os, select, sys, time

from raw_tty import make_raw

REQUEST = b"\x1b[6n"


def answer(size):
    # The pair is raw already: setting it again here would flush what
    # arrived before this process started reading.
    fd = 0
    got = 0
    tail = b""
    while True:
        data = os.read(fd, 65536)
        if not data:
            return
        got += len(data)
        tail = (tail + data)[-8:]
        if got >= size + len(REQUEST) and tail.endswith(REQUEST):
            os.write(1, b"\x1b[1;1R")
            time.sleep(1)
            return


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("data", nargs="?")
    ap.add_argument("result", nargs="?")
    ap.add_argument("--rate", type=float)
    ap.add_argument("--raw", action="store_true", help="set the own tty raw (inside a peer)")
    ap.add_argument("--notify", type=int)
    ap.add_argument("--fifo", help="a named pipe told the start and the end")
    ap.add_argument("--hold", type=float, default=0.0, help="seconds to stay after the report")
    ap.add_argument("--answer", type=int)
    a = ap.parse_args()
    if a.answer is not None:
        return answer(a.answer)
    with open(a.data, "rb") as f:
        payload = f.read() + REQUEST
    if a.raw:
        make_raw(0)
    # Stdin and stdout are one open file (the tty, or the master of the
    # pair): non-blocking for both, and select says when to write.
    os.set_blocking(0, False)
    replies = bytearray()

    def reported():
        return replies[replies.rfind(b"\x1b["):].endswith(b"R") and b"\x1b[" in replies

    fifo = os.open(a.fifo, os.O_WRONLY) if a.fifo else None
    if fifo is not None:
        os.write(fifo, b"start\n")
    start = time.monotonic()
    sent = 0
    while sent < len(payload) or not reported():
        step = 1 << 16
        if a.rate and sent < len(payload):
            step = int((time.monotonic() - start) * a.rate) + 1 - sent
        want_write = sent < len(payload) and step > 0
        r, w, _ = select.select([0], [1] if want_write else [], [], 0.002 if a.rate else 1.0)
        if r:
            try:
                replies.extend(os.read(0, 65536))
            except (BlockingIOError, InterruptedError):
                pass
        if w:
            try:
                sent += os.write(1, payload[sent:sent + min(step, 1 << 16)])
            except (BlockingIOError, InterruptedError):
                pass
    end = time.monotonic()
    if fifo is not None:
        os.write(fifo, b"end\n")
        os.close(fifo)
    report = bytes(replies[replies.rfind(b"\x1b["):]).decode("latin-1")
    if a.notify is not None:
        os.write(a.notify, ("%.6f %s\n" % (end, report[2:])).encode())
    with open(a.result, "w") as f:
        f.write("%.6f %.6f %d %s\n" % (start, end, replies.count(b"\x06"), report[2:]))
    if a.hold:
        time.sleep(a.hold)


if __name__ == "__main__":
    sys.exit(main())

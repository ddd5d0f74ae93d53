#!/usr/bin/env python3
"""The far end of a key-latency run, the same program for every terminal: a
board's line editor that echoes each typed byte and, once typing stops for
a moment, clears the line again. Appends the arrival time of every byte it
reads to RESULT (CLOCK_MONOTONIC, shared with the benchmark). Inside a peer
terminal it runs on its own tty (--raw); for vexlume on the pty pair's
master. With --flood it also writes text lines at full speed all along.

    echo_board.py RESULT [--raw] [--flood]
"""
import argparse, os, select, time

from raw_tty import make_raw

CLEAR_AFTER = 0.15


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("result")
    ap.add_argument("--raw", action="store_true")
    ap.add_argument("--flood", action="store_true")
    a = ap.parse_args()
    if a.raw:
        make_raw(0)
    os.set_blocking(0, False)
    out = open(a.result, "a", buffering=1)
    chunk = (b"flood " * 13 + b"\r\n") * 100
    pending = bytearray(b"\x1b[H\x1b[2J")
    last_key = None
    while True:
        want_write = bool(pending) or a.flood
        r, w, _ = select.select([0], [1] if want_write else [], [], 0.01)
        if r:
            try:
                data = os.read(0, 4096)
            except BlockingIOError:
                data = b""
            if r and not data and not a.flood:
                pass
            now = time.monotonic()
            for _ in data:
                out.write("%.6f\n" % now)
            if data:
                # The echo goes ahead of any flood still queued.
                try:
                    os.write(1, data)
                except BlockingIOError:
                    pending[:0] = data
                last_key = now
        if last_key is not None and time.monotonic() - last_key >= CLEAR_AFTER:
            pending += b"\r\x1b[K"
            last_key = None
        if w:
            try:
                if pending:
                    del pending[:os.write(1, bytes(pending))]
                elif a.flood:
                    os.write(1, chunk)
            except BlockingIOError:
                pass


if __name__ == "__main__":
    main()

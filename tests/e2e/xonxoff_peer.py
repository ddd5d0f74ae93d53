#!/usr/bin/env python3
"""A board with a small input buffer and XON/XOFF, on a pseudo-terminal pair.

It makes the pair, writes the port's path to --path-file, and then plays the
board on the other side: it takes in what arrives, works through it at
--rate bytes a second, says XOFF as soon as --high bytes wait for it (in its
own buffer and the line's) and XON once it has worked through them all. It never echoes and
says nothing else, as a busy board would. With --hold-at N it stops at the
N-th byte with XOFF and holds the line for --hold seconds, sends an ENQ
meanwhile, then lets it go.

It ends when --expect's bytes have arrived (or at --timeout) and prints one
line: bytes received, whether they match, XOFFs sent, the most bytes that
came after an XOFF, and whether the ENQ was answered. Exit 0 when whole and
in order, no more than --overrun bytes came after any XOFF, and none during
the long hold once what was in flight at its XOFF had come.
"""
import argparse
import fcntl
import os
import pty
import select
import sys
import termios
import time
import tty

XON, XOFF, ENQ, ACK = b"\x11", b"\x13", b"\x05", b"\x06"


def waiting(fd):
    buf = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, buf)
    return int.from_bytes(buf, sys.byteorder)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--path-file", required=True)
    ap.add_argument("--expect", required=True)
    ap.add_argument("--rate", type=float, default=2000.0)
    ap.add_argument("--high", type=int, default=64)
    ap.add_argument("--hold-at", type=int, default=-1)
    ap.add_argument("--hold", type=float, default=0.0)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--overrun", type=int, default=512)
    a = ap.parse_args()

    expect = open(a.expect, "rb").read()
    master, slave = pty.openpty()
    tty.setraw(slave)
    path = os.ttyname(slave)
    os.set_blocking(master, False)
    with open(a.path_file + ".tmp", "w") as f:
        f.write(path)
    os.rename(a.path_file + ".tmp", a.path_file)

    got = bytearray()
    mine = 0  # taken in, not yet worked through
    stopped = False
    xoffs = 0
    after_xoff = 0  # bytes that arrived while stopped, beyond those on the line at the XOFF
    hold_leak = 0  # bytes sent during the long hold, after its first 0.3 s
    on_line_at_xoff = 0
    held = a.hold_at < 0
    enq_sent = False
    budget = 0.0
    last = time.monotonic()
    end = last + a.timeout
    while time.monotonic() < end and len(got) < len(expect) + (1 if enq_sent else 0):
        select.select([master], [], [], 0.002)
        now = time.monotonic()
        budget = min(budget + (now - last) * a.rate, max(1.0, a.rate / 500))
        last = now
        if not held and len(got) >= a.hold_at:
            # The board is busy: XOFF, and nothing taken for the hold.
            os.write(master, XOFF)
            xoffs += 1
            time.sleep(0.3)
            before = waiting(master)
            os.write(master, ENQ)
            enq_sent = True
            time.sleep(max(a.hold - 0.3, 0))
            # Whatever was in flight has come by now: nothing more may.
            hold_leak = waiting(master) - before
            held = True
            os.write(master, XON)
            stopped = False  # this XON ends any XOFF of the board's as well
            last = time.monotonic()
            continue
        # Take in what arrived; work through it as fast as the board does.
        try:
            chunk = os.read(master, 4096)
        except BlockingIOError:
            chunk = b""
        except OSError:
            break  # the terminal closed the line
        if chunk:
            if stopped:
                after_xoff = max(after_xoff, len(got) + len(chunk) - on_line_at_xoff)
            got += chunk
            mine += len(chunk)
        done = min(mine, int(budget))
        mine -= done
        budget -= done
        pending = mine + waiting(master)
        if not stopped and pending >= a.high:
            os.write(master, XOFF)
            xoffs += 1
            stopped = True
            on_line_at_xoff = len(got) + waiting(master)
        elif stopped and pending == 0:
            os.write(master, XON)
            stopped = False

    data = bytes(got)
    acked = False
    if enq_sent and ACK in data:
        acked = True
        data = data.replace(ACK, b"", 1)
    whole = data == expect
    print(f"received {len(data)} of {len(expect)} bytes, {'whole and in order' if whole else 'NOT as sent'}, "
          f"{xoffs} XOFF, at most {after_xoff} bytes after an XOFF, ENQ {'answered' if acked else 'not answered' if enq_sent else 'not sent'}")
    if not whole:
        for i, (x, y) in enumerate(zip(data, expect)):
            if x != y:
                print(f"first difference at byte {i}: got {data[i:i+20]!r}, expected {expect[i:i+20]!r}")
                break
    # A terminal that obeys stops within the piece it was writing when the
    # XOFF came; one that does not keeps sending until its text runs out.
    obeyed = after_xoff <= a.overrun and hold_leak == 0
    if not obeyed:
        print(f"the terminal went on sending after XOFF ({after_xoff} bytes, at most {a.overrun} allowed; "
              f"{hold_leak} during the long hold, none allowed)")
    return 0 if whole and obeyed and (acked or not enq_sent) else 1


if __name__ == "__main__":
    sys.exit(main())

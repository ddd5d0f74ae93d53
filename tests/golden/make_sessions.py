#!/usr/bin/env python3
"""Writes the golden sessions of this folder: NAME.bin, the bytes a remote
device would send. Deterministic; run it again only to change a session, then
regenerate the expected reports with scripts/regen-golden.sh and read them.

    python3 tests/golden/make_sessions.py [FOLDER]
"""
import os
import sys

ESC = b"\x1b"
DLE = b"\x10"
CR = b"\r"
LF = b"\n"
ENQ = b"\x05"
BEL = b"\x07"
BS = b"\x08"


def csi(text):
    return ESC + b"[" + text.encode("latin-1")


def at(row, col):
    return csi("%d;%dH" % (row, col))


def gfx(command):
    """A graphics command as BASIC prints it: DLE, the words, CR LF. The line
    feed after an accepted command is swallowed."""
    return DLE + command.encode("latin-1") + CR + LF


def basic_graphics():
    """A BASIC board: banner, a program typed line by line, LIST, RUN (with a
    typing mistake rubbed out by the line editor), and the program drawing
    with graphics commands, asking the terminal for the layer size, printing
    a tabbed table and checking the terminal is alive with ENQ."""
    s = csi("2J") + csi("H")
    s += b"VEXBASIC 2.1   31744 BYTES FREE\r\nREADY\r\n"
    program = [
        '10 REM STAR BURST',
        '20 PRINT CHR$(16);"CLEAR 0,0,639,287"',
        '30 PRINT CHR$(16);"INK 255,255,0,1"',
        '40 FOR A=0 TO 300 STEP 60',
        '50 PRINT CHR$(16);"LINE 320,144,";20+A;",";10',
        '60 NEXT A',
        '70 PRINT CHR$(16);"ARC 220,44,420,244,0,90"',
        '80 PRINT CHR$(16);"?"',
        '90 INPUT W,H',
        '100 PRINT "SCREEN ";W;" X ";H',
    ]
    for line in program:
        s += line.encode("latin-1") + b"\r\n"
    # LIST prints it again; the screen scrolls.
    s += b"LIST\r\n"
    for line in program:
        s += line.encode("latin-1") + b"\r\n"
    s += b"READY\r\n"
    # The user types "RUM", rubs the M out (BS, space, BS) and types N.
    s += b"RUM" + BS + b" " + BS + b"N\r\n"
    s += gfx("CLEAR 0,0,639,287")
    s += gfx("INK 255,255,0,1")
    for a in range(0, 301, 60):
        s += gfx("LINE 320,144,%d,10" % (20 + a))
    s += gfx("INK 0,255,0,2")
    s += gfx("ARC 220,44,420,244,0,90")
    s += gfx("ARC 270,94,370,194,0,0")
    # A closed box in blue, drawn with the pen, then filled inside.
    s += gfx("INK 0,0,255,1")
    s += gfx("MOVETO 20,20")
    for x, y in ((100, 20), (100, 80), (20, 80), (20, 20)):
        s += gfx("DRAWTO %d,%d" % (x, y))
    s += gfx("FILL 60,50")
    # Lower-case words and single letters are commands too.
    s += gfx("ink 255,0,255,-1")
    s += gfx("plot 600,270")
    s += gfx("P+610,270")
    # The size report request; BASIC's INPUT then echoes the reply it read.
    s += DLE + b"?" + CR + LF
    s += b"? 640, 288\r\n"
    s += b"SCREEN 640 X 288\r\n"
    # A table in tab stops.
    s += b"W\tH\tCELLS\r\n640\t288\t80x24\r\n"
    # The board's keep-alive: ENQ is answered with ACK and not drawn.
    s += ENQ + BEL
    s += b"READY\r\n"
    return s


def menu_drawing():
    """A set-up menu drawn by a remote program: a title bar, a double-line box
    in code page 437 with a separator, coloured items, the selected one in
    reverse video, a single-line help panel, a message area that scrolls in
    its own region, and a cursor report at the input field."""
    s = csi("0m") + csi("2J")
    # Title bar: the erase fills the row with the blue background.
    s += at(1, 1) + csi("1;37;44m") + csi("2K") + at(1, 31) + b"VEXLUME  SET-UP" + csi("0m")
    # The box, rows 3..13, columns 10..50.
    left, right, top, bottom = 10, 50, 3, 13
    inner = right - left - 1
    s += csi("36m")
    s += at(top, left) + b"\xc9" + b"\xcd" * inner + b"\xbb"
    for row in range(top + 1, bottom):
        s += at(row, left) + b"\xba" + at(row, right) + b"\xba"
    s += at(top + 2, left) + b"\xcc" + b"\xcd" * inner + b"\xb9"
    s += at(bottom, left) + b"\xc8" + b"\xcd" * inner + b"\xbc"
    s += at(top + 1, left + 2) + csi("1;33m") + b"MAIN MENU" + csi("0m")
    items = ["1  Serial port", "2  Baud rate", "3  Colours", "4  Graphics test", "5  Exit"]
    for i, item in enumerate(items):
        s += at(top + 3 + i, left + 2)
        if i == 1:
            s += csi("7m") + item.encode("latin-1") + csi("0m")
        else:
            s += csi("32m") + item.encode("latin-1") + csi("0m")
    # A shadow of light shade beside and below the box, in dim white.
    s += csi("2;37m")
    for row in range(top + 1, bottom + 1):
        s += at(row, right + 1) + b"\xb0"
    s += at(bottom + 1, left + 1) + b"\xb0" * (right - left + 1) + csi("0m")
    # The help panel, single lines, with relative moves inside it.
    s += at(3, 55) + b"\xda" + b"\xc4" * 20 + b"\xbf"
    for row in range(4, 7):
        s += at(row, 55) + b"\xb3" + csi("20C") + b"\xb3"
    s += at(7, 55) + b"\xc0" + b"\xc4" * 20 + b"\xd9"
    s += at(4, 57) + b"Up/Down: move" + csi("B") + csi("13D") + b"Enter: choose"
    s += csi("B") + csi("13D") + csi("4m") + b"Esc: back" + csi("0m")
    # Save the cursor and the colours, write the status line, come back.
    s += at(11, 14) + csi("1;31m") + ESC + b"7"
    s += at(24, 1) + csi("30;47m") + csi("2K") + b" F1 Help  F10 Quit" + csi("0m")
    s += ESC + b"8" + b"!"
    # The message area: rows 17..21 scroll on their own.
    s += csi("0m") + csi("17;21r") + at(17, 1)
    for n in range(1, 8):
        s += b"message %d: port ready\r\n" % n
    # Reverse index on the region's top row pushes the messages down.
    s += at(17, 1) + ESC + b"M" + b"message 0: first"
    # The input field, and where the program asks for the cursor.
    s += at(15, 12) + csi("1;32m") + b"Choice: " + csi("6n")
    return s


def escape_burst():
    """A noisy line: a dense run of colour and cursor sequences, then every
    kind of sequence and graphics command the interpreters reject, each of
    which comes out as the text it was, mixed with ones they accept."""
    s = csi("2J") + csi("H")
    # A dense burst on rows 1..4, from a fixed little generator so the bytes
    # never change.
    x = 12345
    for i in range(80):
        x = (x * 1103515245 + 12345) % 2147483648
        fg, bg = 30 + (x >> 8) % 8, 40 + (x >> 12) % 8
        s += csi("%d;%dm" % (fg, bg)) + bytes([65 + (x >> 16) % 26]) * 3
        if i % 20 == 19:
            s += at(2 + i // 20, 1 + (x >> 20) % 20)
        if i % 40 == 39:
            s += csi("0m") + csi("K")
    s += csi("0m") + at(6, 1)
    # Rejected escape sequences, each followed by a marker so the text shows
    # where it came out.
    rejected = [
        csi("1;2;3H"),          # three fields
        csi("?25h"),            # not a mode this terminal knows
        csi("4h"),
        csi("5n"),              # only 6n is a request
        csi("?1m"),             # "?" in a rendition
        csi("1;2A"),            # one count only
        csi("2147483648C"),     # beyond 31 bits
        ESC + b"c",             # no such ESC command
        csi("1") + ESC,         # an ESC inside a sequence ends it ...
        csi("3") + ENQ,         # an ENQ released by a rejection is answered
    ]
    for r in rejected:
        s += r + b"|"
    s += b"[2J|\r\n"          # ... so this is text
    # A control character inside a sequence ends it too; the CR then acts.
    s += b"before" + csi("12") + CR + b"X\r\n"
    # Accepted ones at the edges: a huge count stops at the edge, an unknown
    # rendition code is ignored, a later code overrides.
    s += csi("2147483647C") + b"E" + csi("38;5;200m") + csi("31;0m") + b"\r\n"
    # A parameter run too long: the 251st byte rejects it and all of it shows.
    s += csi("9" * 249) + b"\r\n"
    # Rejected graphics commands, one a line. Their CR comes out with them.
    rejected_gfx = [
        DLE + CR,                          # nothing but the introducer
        DLE + b"LINE 1,2,3" + CR,          # too few arguments
        DLE + b"P5,7" + CR,                # the word is P5
        DLE + b"CIRCLE 1,2,3" + CR,        # not a command word
        DLE + b"X 1,2" + CR,               # not a command letter
        DLE + b"PLOT 1,two" + CR,          # not a number
    ]
    for n, g in enumerate(rejected_gfx, 1):
        s += b"%d:" % n + g + LF
    # A command that never ends is rejected at its 251st byte.
    s += DLE + b"L" * 250 + b"\r\n"
    # Accepted ones that look odd: extra arguments are ignored, an ENQ among
    # separators is a separator (never answered), separators mixed.
    s += DLE + b"PLOT 1,2,3" + CR + DLE + b"PLOT 4" + ENQ + b",5" + CR + DLE + b"L 1 ,2;; 3,4" + CR
    # The first line feed after them is swallowed, the second moves down.
    s += b"after gfx" + LF + LF + CR
    # An ESC rejected by a DLE: the DLE goes on to start a command, whose
    # line feed is swallowed, so the next line overwrites this one.
    s += ESC + DLE + b"LINE 0,0,10,10" + CR + b"tail, overwritten" + CR + LF + b"last"
    # A sequence cut off at the end of the capture stays collecting.
    s += csi("31;4")
    return s


SESSIONS = {
    "basic_graphics": basic_graphics,
    "menu_drawing": menu_drawing,
    "escape_burst": escape_burst,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in SESSIONS.items():
        with open(os.path.join(folder, name + ".bin"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()

"""The bench boards' terminal set-up: a tty made raw, without echo."""
import termios
import tty


def make_raw(fd=0):
    """Puts the tty at fd in raw mode with echo off, as a board's line is."""
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)

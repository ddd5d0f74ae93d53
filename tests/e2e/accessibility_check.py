#!/usr/bin/python3
"""Reads the running program through the accessibility bus as a screen
reader does (python3-pyatspi), and drives it with the keys a user presses.

    accessibility_check.py PID WINDOW VERSION

PID is the program's process, WINDOW its main window's X id (for xdotool),
VERSION what `vexlume --version` printed. Prints what it checked; exits 1
with the first difference."""
import subprocess
import sys
import time

import pyatspi

pid, window, version = int(sys.argv[1]), sys.argv[2], sys.argv[3]

# The context menu offline, as it shows: each entry's caption and role.
MENU_OFFLINE = [
    ("CONNECT", "menu item"),
    ("LOG to file", "menu item"),
    ("log with timestamps", "check box"),
    ("paste", "menu item"),
    ("key macros\u2026", "menu item"),
    ("", "separator"),
    ("font size", "menu item"),
    ("zoom", "menu item"),
    ("font colour", "menu item"),
    ("dimmable text", "menu item"),
    ("local echo", "check box"),
    ("line ends", "menu item"),
    ("clear", "menu item"),
    ("", "separator"),
    ("select and copy", "menu item"),
    ("scrollback", "menu item"),
    ("command window", "menu item"),
    ("hex view", "menu item"),
    ("", "separator"),
    ("Vexlume %s - serial terminal with graphics" % version, "menu item"),
]
# The "line ends" submenu with a fresh configuration: caption, role, checked.
LINE_ENDS = [
    ("Enter sends CR", "radio button", True),
    ("Enter sends LF", "radio button", False),
    ("Enter sends CR LF", "radio button", False),
    ("", "separator", False),
    ("LF also returns the carriage", "check box", False),
    ("CR also feeds a line", "check box", False),
]
MACRO_KEYS = ["Alt+%s" % k for k in "1234567890-="]


def fail(what):
    print("FAIL: " + what, flush=True)
    sys.exit(1)


def wait_for(test, what, seconds=10.0):
    """The first true answer of test(), asked every 50 ms; a failure after
    `seconds` (the bridge answers over D-Bus, the machine may be loaded)."""
    end = time.monotonic() + seconds
    while True:
        try:
            answer = test()
        except Exception:  # an object gone stale between two questions
            answer = None
        if answer:
            return answer
        if time.monotonic() > end:
            fail("waited %.0f s for %s" % (seconds, what))
        time.sleep(0.05)


def has(acc, state):
    return acc.getState().contains(state)


def showing(acc):
    return has(acc, pyatspi.STATE_SHOWING)


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def listing(acc):
    return [(c.name, c.getRoleName()) for c in children(acc)]


def the_app():
    for a in children(pyatspi.Registry.getDesktop(0)):
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def top_window(role, name, exact=True):
    """A window of the program, by role and caption (or its start), once it
    shows."""
    def find():
        for c in children(the_app()):
            named = c.name == name if exact else c.name.startswith(name)
            if c.getRoleName() == role and named and showing(c):
                return c
        return None
    return wait_for(find, "the %s %r" % (role, name))


def entry(menu, name):
    for c in children(menu):
        if c.name == name:
            return c
    fail("no entry %r in %r" % (name, listing(menu)))


def act(acc, action):
    """Does an accessible's action by its name (Qt names them "Press",
    "Toggle", "ShowMenu"), as a screen reader's activate command does."""
    a = acc.queryAction()
    names = [a.getName(i) for i in range(a.nActions)]
    for i, n in enumerate(names):
        if n.lower() == action.lower():
            a.doAction(i)
            return
    fail("%r offers %r, not %r" % (acc.name, names, action))


def key(name):
    """A key pressed in the main window, whichever window is on top of it."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", name], check=True, timeout=10)


def open_menu(menu):
    key("Menu")
    wait_for(lambda: showing(menu), "the context menu to open")


app = wait_for(the_app, "the program on the accessibility bus")
frame = top_window("frame", "Tessarine", exact=False)  # the caption goes on with the state
menus = [c for c in children(frame) if c.getRoleName() == "popup menu"]
if len(menus) != 1 or menus[0].name != "context menu":
    fail("the main window holds no one context menu: %r" % listing(frame))
menu = menus[0]
if showing(menu):
    fail("the context menu shows before it was opened")

# Opened by the Menu key: the entries that show, in order, and the first chosen.
open_menu(menu)
shown = [(c.name, c.getRoleName()) for c in children(menu) if showing(c)]
if shown != MENU_OFFLINE:
    fail("the menu shows\n  %r\nnot\n  %r" % (shown, MENU_OFFLINE))
wait_for(lambda: has(entry(menu, "CONNECT"), pyatspi.STATE_FOCUSED), "CONNECT to be chosen")
print("context menu: %d entries as expected, CONNECT chosen" % len(shown))

# A submenu opened through its entry: its entries with their checks.
line_ends_entry = entry(menu, "line ends")
if not has(line_ends_entry, pyatspi.STATE_ENABLED) or line_ends_entry.childCount != 1:
    fail("\"line ends\" leads to no submenu")
act(line_ends_entry, "ShowMenu")
line_ends = line_ends_entry.getChildAtIndex(0)
wait_for(lambda: showing(line_ends), "the \"line ends\" submenu to open")
got = [(c.name, c.getRoleName(), has(c, pyatspi.STATE_CHECKED)) for c in children(line_ends)]
if line_ends.name != "line ends" or got != LINE_ENDS:
    fail("the submenu %r holds\n  %r\nnot\n  %r" % (line_ends.name, got, LINE_ENDS))
print("submenu \"line ends\": %d entries with their checks" % len(got))

# A check entry pressed through the bus: the menus close, the check turns on.
echo = entry(menu, "local echo")
if has(echo, pyatspi.STATE_CHECKED):
    fail("\"local echo\" is checked before it was pressed")
act(echo, "Press")
wait_for(lambda: not showing(menu) and not showing(line_ends), "the menus to close")
open_menu(menu)
wait_for(lambda: has(entry(menu, "local echo"), pyatspi.STATE_CHECKED), "\"local echo\" to be checked")
print("\"local echo\": pressed, now checked")

# A dialog: its role, caption and named fields; Cancel closes it.
act(entry(menu, "key macros\u2026"), "Press")
editor = top_window("dialog", "KEY MACROS")
fields = [c.name for c in children(editor) if c.getRoleName() == "text"]
if fields != MACRO_KEYS:
    fail("the macro editor's fields are %r" % fields)
buttons = [c for c in pyatspi.findAllDescendants(editor, lambda c: c.getRoleName() == "push button")]
act(next(b for b in buttons if b.name == "Cancel"), "Press")
wait_for(lambda: not any(c.getRoleName() == "dialog" and showing(c) for c in children(the_app())),
         "the macro editor to close")
print("dialog \"KEY MACROS\": %d named fields, closed by Cancel" % len(fields))

# The trace window, opened from the menu: a frame with its status and list.
open_menu(menu)
act(entry(menu, "command window"), "Press")
trace = top_window("frame", "VT and GFX  Commands")


def trace_parts():
    """The status line (once the first tick has written it) and the list."""
    parts = listing(trace)
    ok = len(parts) == 2 and parts[0][1] == "label" and parts[0][0].startswith("FG=")
    return parts if ok and parts[1] == ("command window", "text") else None


parts = wait_for(trace_parts, "the trace window's status line and list, not %r" % listing(trace))
print("trace window: %r" % parts)

# The hex view and the scrollback, both from the menu.
open_menu(menu)
act(entry(menu, "hex view"), "Press")
hex_view = top_window("frame", "hex view")
if "find" not in [c.name for c in children(hex_view) if c.getRoleName() == "text"]:
    fail("the hex view has no find field: %r" % listing(hex_view))
open_menu(menu)
act(entry(menu, "scrollback"), "Press")
wait_for(lambda: any(c.name == "scrollback" and showing(c) for c in children(frame)), "the scrollback to show")
print("hex view and scrollback shown and named")

#!/usr/bin/python3
# The entries of a program's open context menu as a screen reader sees them
# on the accessibility bus: one line each, "NAME<TAB>on|greyed<TAB>X<TAB>Y"
# with X,Y the middle of the entry on the screen, so a test can click it as
# a user would. With SUBMENU, the entries of that submenu instead.
#
#   menu_entries.py PID [SUBMENU]
# Waits up to 10 s for the menu to show; exit 1 when it never does.
import sys
import time

import pyatspi


def find_menu(app, want):
    """The popup menu under app (or the submenu named want in it)."""
    stack = [app]
    while stack:
        node = stack.pop()
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            role = child.getRole()
            if want is None and role == pyatspi.ROLE_POPUP_MENU and child.getState().contains(pyatspi.STATE_SHOWING):
                return child
            if want is not None and child.name == want and child.childCount > 0 and role in (
                    pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_POPUP_MENU):
                # An entry that opens a submenu may hold the submenu itself.
                inner = child.getChildAtIndex(0)
                if child.childCount == 1 and inner is not None and inner.childCount > 0:
                    return inner
                return child
            stack.append(child)
    return None


def entries(menu):
    for i in range(menu.childCount):
        entry = menu.getChildAtIndex(i)
        if entry is None or entry.getRole() == pyatspi.ROLE_SEPARATOR:
            continue
        state = entry.getState()
        if not state.contains(pyatspi.STATE_VISIBLE):
            continue
        box = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        shown = "on" if state.contains(pyatspi.STATE_SENSITIVE) else "greyed"
        yield f"{entry.name}\t{shown}\t{box.x + box.width // 2}\t{box.y + box.height // 2}"


def main():
    pid = int(sys.argv[1])
    want = sys.argv[2] if len(sys.argv) > 2 else None
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                menu = find_menu(app, want)
                if menu is not None:
                    print("\n".join(entries(menu)))
                    return 0
        time.sleep(0.2)
    print(f"no menu {want or ''} on the accessibility bus for {pid}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

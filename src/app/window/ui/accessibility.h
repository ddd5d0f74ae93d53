// What a screen reader (at-spi on Linux) sees of the program's windows and
// menus. Qt leaves popup windows out of its application's accessible
// children, and describes a QWidget window as a plain filler; a context menu
// with no place in the tree is invisible to any tool that walks it, and its
// check entries read as ordinary entries. InstallAccessibility, called once
// after the QApplication is made and before any window, puts in place the
// interfaces that fix this:
//  - a window that is a plain QWidget (the main window, the trace window, the
//    hex view) is a frame, and lists the context menus it owns after its
//    widgets, so the tree leads to the menu while it is closed and open;
//  - a menu lists its entries; a submenu hangs under its entry;
//  - an entry is a check box (an independent check) or a radio button (one of
//    an exclusive group) when it carries a check, else a menu item, with its
//    check state, and can be pressed from the tool while the menu shows it:
//    the menus close first, then the entry runs as if clicked.
// GUI thread.
#pragma once

namespace vex {

// Registers the interfaces above with Qt's accessibility; a second call does
// nothing.
void InstallAccessibility();

}  // namespace vex

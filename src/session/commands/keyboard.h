// The main window's keyboard, headless: typed characters go to the port
// (or, offline, to the local screen), cursor and function keys go to the port
// as VT sequences, Alt with a key runs a local command. The window hands over
// every key press and release; GUI thread only.
//
// Nothing is sent while a paste runs or while the port is being verified;
// the local commands work whatever the connection and the paste.
#pragma once

#include <cstdint>

#include "input/key_holds.h"
#include "input/key_map.h"

namespace vex {

class Terminal;

struct KeyOutcome {
    bool closeSelectView = false;  // the window hides its select-and-copy view
    bool openScrollback = false;   // Alt+H: the window shows its scrollback view
    bool closeScrollback = false;  // Escape released: the window hides its scrollback view
    bool openHexView = false;      // Alt+X: the window shows its hex view
    int scrollbackRows = 0;        // Shift+Page Up: rows to scroll up (negative) once it is open
};

// The window's one call per key event. While the select-and-copy view is
// open the terminal takes no key: only Enter or Escape, released, closes it.
KeyOutcome HandleKeyEvent(Terminal& t, const KeyEvent& e, bool selectViewOpen);

// One typed character: LastKey, then sent while online or shown while
// offline; dropped while a paste runs and while the port is verified.
void FormKeyPress(Terminal& t, uint8_t key);

// A key went down (or repeated): its cursor or editing sequence, or the
// characters it typed, each to FormKeyPress (they come with the key-down).
void WMKeyDown(Terminal& t, const KeyEvent& e);

// A key came up: its function-key sequence, or its Alt command.
void FormKeyUp(Terminal& t, const KeyEvent& e);

// The window's keyboard: every event through KeyHolds, so a held function
// key is sent, and an Alt command runs, once per press; then each event that
// comes out to HandleKeyEvent. Time from the terminal's tick source.
class KeyboardInput {
public:
    // While the scrollback is open no key reaches the terminal; only
    // Escape, released, closes it (Enter is its find bar's).
    KeyOutcome Event(Terminal& t, const KeyEvent& e, bool selectViewOpen, bool scrollbackOpen = false);
    // The held-back release, once it is known to be the last one.
    KeyOutcome Settle(Terminal& t, bool selectViewOpen, bool scrollbackOpen = false);
    // When to call Settle: milliseconds from now, or -1 for no need.
    int32_t MsToSettle(uint32_t now) const;

private:
    KeyOutcome Act(Terminal& t, const KeyEvents& events, bool selectViewOpen, bool scrollbackOpen);
    KeyHolds holds_;
};

}  // namespace vex

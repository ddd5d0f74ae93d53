// What a key does to the terminal: the bytes it types, the VT sequence it
// sends, or the local command it runs with Alt. Pure functions over a key
// event as Qt reports it; called by the session's keyboard handlers on the
// GUI thread, and by anyone from any thread (no state).
//
// Cursor and editing keys act when they go down, once per auto-repeat;
// function keys and Alt commands act when they come up. Ctrl+Shift+V and
// Shift+Page Up are commands that act as they go down, once per press. A release flagged as
// auto-repeat does nothing; KeyHolds keeps a held key's unflagged ones away.
#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <string_view>

#include "base/short_string.h"

namespace vex {

// One key event, as the window got it.
struct KeyEvent {
    int key = 0;  // a Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    ShortString text;  // the characters the platform made of it, as bytes (see KeyTextBytes)
    bool autoRepeat = false;
    bool release = false;         // the key came up; otherwise it went down
    uint32_t nativeScanCode = 0;  // the platform's code of the physical key; 0: none given
    uint64_t timestamp = 0;       // the platform's time of the event (the X server's, in ms); 0: none given
};

// The local commands of Alt with a key.
enum class KeyCommand : uint8_t {
    None,
    TraceSeparator,  // Alt+Enter
    ClearRing,       // Alt+A
    Break,           // Alt+B
    ClearGfx,        // Alt+C
    ClearText,       // Alt+D
    PasteClipboard,  // Alt+P
    Reset,           // Alt+R
    CancelPaste,     // Alt+Z: the paste, or the listing being saved
    Scrollback,      // Alt+H: the window opens its scrollback view
    HexView,         // Alt+X: the window shows its hex view
    // Keys every Linux terminal has, run as they go down (not with Alt):
    DesktopPaste,    // Ctrl+Shift+V: the clipboard through the paced paste
    ScrollbackPage,  // Shift+Page Up: the scrollback opened a page up
    // Alt with the number row, 1..9, 0, - and =: the key macros 1..12. (Ctrl
    // and Alt with a function key send the plain key's sequence.)
    Macro1,
    Macro2,
    Macro3,
    Macro4,
    Macro5,
    Macro6,
    Macro7,
    Macro8,
    Macro9,
    Macro10,
    Macro11,
    Macro12,
};
// The macro a command sends, 1..12; 0 for any other command.
int MacroOf(KeyCommand command);

enum class KeyRoute : uint8_t {
    Nothing,
    Typed,     // bytes are characters, each handled as typed (sent, or echoed offline)
    Sequence,  // bytes go to the port whole, only while online
    Command,   // command runs whatever the connection
};

struct KeyAction {
    KeyRoute route = KeyRoute::Nothing;
    ShortString bytes;
    KeyCommand command = KeyCommand::None;
};

KeyAction MapKey(const KeyEvent& e);

// Releasing Enter or Escape closes the select-and-copy view.
bool ClosesSelectView(const KeyEvent& e);
// Releasing Escape closes the scrollback view (its Enter is the find bar's).
bool ClosesScrollback(const KeyEvent& e);

// Text typed on the keyboard as the bytes the terminal sends: Windows-1252,
// the code page of the characters a remote side expects from this terminal.
// Characters that code page lacks are left out.
ShortString KeyTextBytes(std::u16string_view text);

}  // namespace vex

// The local commands given with Alt and a key, run by the keyboard on the
// GUI thread in every connection state, also while a paste runs.
#pragma once

#include "input/key_map.h"

namespace vex {

class Terminal;

void RunKeyCommand(Terminal& t, KeyCommand command);

// Alt+R: the terminal back to a clean screen without touching the
// connection. In this order: the log closed, unread bytes dropped, a paste
// stopped, default colours and no attributes, graphics pen and brush reset,
// the full scroll region, mouse reports off, both layers cleared (the
// graphics one hidden), the cursor home. Kept: the connection and a break in
// progress, half-collected sequences and commands, the saved cursor, the
// graphics pen position, the dim option, the font and the default colours.
void FullReset(Terminal& t);

}  // namespace vex

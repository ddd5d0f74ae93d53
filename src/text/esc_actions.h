// The escape interpreter's actions: what a complete sequence does to the
// terminal. A table picks the action from the sequence's kind (ESC and one
// byte, a control sequence, one with the '?' marker) and its final byte, so a
// new sequence is one row and one function; each action checks its parameters
// in the parsed form; only SGR reads the numbers past the 16th again from the
// bytes (ForEachSpilledParam). Called by EscFilter on
// the GUI thread; allocates nothing.
#pragma once

#include "model/esc_sequence.h"

namespace vex {

class Terminal;

// Carries out a complete sequence. False, the terminal unchanged, when no row
// takes it or its action refuses its parameters.
bool RunEscAction(Terminal& t, const EscSequence& seq);

}  // namespace vex

// Sending a key macro: its pieces go one after another as pastes, through
// the paste engine's pacing, so a macro never outruns the board any more
// than a paste does; a pause (\p) starts when the piece before it has left
// for the driver, and the next piece waits it out on the paste's tick. The
// keyboard is held from the first piece to the last, pauses included. GUI
// thread: the keyboard starts a macro, the window's Timer3 ticks it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/macro_state.h"
#include "model/paste_state.h"
#include "seams/tick_source.h"

namespace vex {

class Terminal;

// Starts the macro written as text (see macro_text.h); false, and why,
// when it sends nothing: a bad text, an empty one, offline, or while a
// paste, another macro, a file transfer or a listing runs (never replaced).
bool StartMacro(Terminal& t, std::string_view text, std::string* why = nullptr);

// Whether a macro is being sent (its pauses included).
bool MacroRunning(const Terminal& t);

// The macro's tick, after the paste's own on the same Timer3 tick: the
// next piece once the paste of the last has ended and its pause is over.
// Returns the interval Timer3 needs for it (at most interval), or interval
// when the macro has nothing to wait for.
int32_t MacroTimer(MacroState& macro, PasteState& paste, const PasteOptions& options, TickSource& ticks,
                   int32_t interval);

// "CANCEL paste", Alt+Z and the reset: the rest of the macro is dropped
// with the paste.
void CancelMacro(MacroState& macro);

}  // namespace vex

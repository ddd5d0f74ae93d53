// The second stage of the receive path: graphics commands introduced by DLE
// and ended by CR. Called by the receive pump, on the GUI thread, for each
// byte the escape interpreter passes on; fills out with the bytes to pass on:
// none, the byte itself, or the whole of a rejected command. An accepted
// command is drawn on the graphics layer and shows it. Allocates nothing.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace vex {

class Terminal;

// The graphics interpreter: one received byte in; out is what goes on to
// the text screen (the byte, nothing while a DLE command is collected, or a
// rejected command's bytes).
void GfxFilter(Terminal& t, uint8_t ch, ShortString& out);

// End a command: accepted (traced, layer shown, next line feed swallowed) or
// rejected (traced, its bytes given back in out).
void GfxPass(Terminal& t);
void GfxFail(Terminal& t, ShortString& out);

}  // namespace vex

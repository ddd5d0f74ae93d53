// The second stage of the receive path: graphics commands introduced by DLE
// and ended by CR. Called by the receive pump, on the GUI thread, for each
// byte the escape interpreter passes on; fills out with the bytes to pass on:
// none, the byte itself, or the whole of a rejected command. An accepted
// command is drawn on the graphics layer and shows it. Allocates nothing.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "model/filter_state.h"

namespace vex {

class Terminal;

constexpr uint8_t kDle = 0x10;  // the one byte that starts a command

// The graphics interpreter: one received byte in; out is what goes on to
// the text screen (the byte, nothing while a DLE command is collected, or a
// rejected command's bytes).
void GfxFilter(Terminal& t, uint8_t ch, ShortString& out);

// Whether GfxFilter would hand b on unchanged and stay as it is: no command
// is being collected, b starts none, and it is not the line feed an accepted
// command swallows. Inline: the pump asks for every byte.
inline bool GfxFilterWouldPass(const GfxFilterState& f, uint8_t b) {
    return !f.GfxActive && b != kDle && !(b == '\n' && f.GfxSkipLF);
}

// End a command: accepted (traced, layer shown, next line feed swallowed) or
// rejected (traced, its bytes given back in out).
void GfxPass(Terminal& t);
void GfxFail(Terminal& t, ShortString& out);

}  // namespace vex

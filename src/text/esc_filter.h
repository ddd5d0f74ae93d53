// The first stage of the receive path: a compact VT100/ANSI subset. Called by
// the receive pump once per received byte, GUI thread only. Fills out with the
// bytes to pass on: the byte itself, nothing (collected or accepted), or the
// whole rejected sequence, its ESC first. The bytes go through the escape
// parser (text/esc_parser) into the parsed form; a complete sequence is
// carried out by the escape actions (text/esc_actions).
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "model/filter_state.h"

namespace vex {

class Terminal;

constexpr uint8_t kEsc = 0x1B;  // the one byte that starts a sequence

void EscFilter(Terminal& t, uint8_t ch, ShortString& out);

// Whether EscFilter would hand b on unchanged and stay as it is: no sequence
// is being collected and b starts none. Inline: the pump asks for every byte.
inline bool EscFilterWouldPass(const EscFilterState& f, uint8_t b) { return !f.EscActive && b != kEsc; }

}  // namespace vex

// The first stage of the receive path: a compact VT100/ANSI subset. Called by
// the receive pump once per received byte, GUI thread only. Fills out with the
// bytes to pass on: the byte itself, nothing (collected or accepted), or the
// whole rejected sequence, its ESC first.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_string.h"

namespace vex {

class Terminal;

void EscFilter(Terminal& t, uint8_t ch, ShortString& out);

// Parameter helpers over the bytes between "\e[" and the final byte.
int32_t CountParams(std::string_view p);
int32_t GetParam(std::string_view p, int n);
bool ParseNumber(std::string_view p, int32_t& value);

}  // namespace vex

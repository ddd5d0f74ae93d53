// The second stage of the receive path: graphics commands introduced by DLE.
// Called by the receive pump for each byte the escape interpreter passes on;
// fills out with the bytes to pass on (none, the byte, or a rejected command).
#pragma once

#include <cstdint>

#include "core/short_string.h"

namespace vex {

class Terminal;

void GfxFilter(Terminal& t, uint8_t ch, ShortString& out);

}  // namespace vex

// The two interpreters' collection state: the escape sequence and the
// graphics command being collected. Each belongs to its filter alone.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace vex {

struct EscFilterState {
    bool EscActive = false;    // an escape sequence is being collected
    ShortString EscBuf;        // its bytes so far, ESC first
    uint32_t LastEscTick = 0;  // when a sequence was last accepted (the paste's character mode)
};

struct GfxFilterState {
    bool GfxActive = false;   // a graphics command is being collected
    ShortString GfxBuf;       // its bytes so far
    bool GfxSkipLF = false;   // a line feed right after its CR is swallowed
};

}  // namespace vex

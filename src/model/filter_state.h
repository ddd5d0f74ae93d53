// The two interpreters' collection state: the escape sequence and the
// graphics command being collected. Each is written by its filter; only
// `LastEscTick` is also restarted when a port opens and at bring-up, so a
// paste starts in line mode, and the paste engine reads it.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "model/esc_sequence.h"

namespace vex {

struct EscFilterState {
    bool EscActive = false;    // an escape sequence is being collected
    ShortString EscBuf;        // its bytes so far, ESC first
    EscSequence Sequence;      // the same, parsed as they arrive
    uint32_t LastEscTick = 0;  // when a sequence was last accepted (the paste's character mode)
};

struct GfxFilterState {
    bool GfxActive = false;   // a graphics command is being collected
    ShortString GfxBuf;       // its bytes so far
    bool GfxSkipLF = false;   // a line feed right after its CR is swallowed
};

}  // namespace vex

// The two interpreters' collection state: the escape sequence and the
// graphics command being collected. Each is written by its filter; the
// time of the last sequence, which the paste engine reads, is set only
// through Restart: by the filter, and when a port opens and at bring-up.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "model/esc_sequence.h"

namespace vex {

struct EscFilterState {
    bool EscActive = false;  // an escape sequence is being collected
    ShortString EscBuf;      // its bytes so far, ESC first
    EscSequence Sequence;    // the same, parsed as they arrive

    // When a sequence was last accepted (the paste's character mode looks
    // back to it), or the line started over.
    uint32_t LastEscTick() const { return lastEscTick_; }
    // A sequence accepted now, or a fresh start (a port opened, bring-up),
    // from which a paste starts in line mode once the window has passed.
    void Restart(uint32_t now) { lastEscTick_ = now; }

private:
    uint32_t lastEscTick_ = 0;
};

struct GfxFilterState {
    bool GfxActive = false;  // a graphics command is being collected
    ShortString GfxBuf;      // its bytes so far
    bool GfxSkipLF = false;  // a line feed right after its CR is swallowed
};

}  // namespace vex

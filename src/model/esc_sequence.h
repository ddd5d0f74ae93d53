// `EscSequence`: one escape sequence in parsed form. The escape parser
// (text/esc_parser) fills it as the sequence's bytes arrive; once the final
// byte is in, the escape actions (text/esc_actions) read it and never look at
// the bytes again. A plain value of fixed size, kept in the escape
// interpreter's state, so the per-byte path allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vex {

struct EscSequence {
    // Parameters held in Params. Further ones are counted in Count but not
    // stored: their bytes start at SpillFrom.
    static constexpr int kMaxParams = 16;

    // Where the parser stands: after the ESC, inside "ESC [", or at the end.
    enum class Stage : uint8_t { Escape, Params, Done };

    Stage At = Stage::Done;
    uint8_t Length = 0;     // bytes so far, the ESC included
    uint8_t Intro = 0;      // '[' for a control sequence, 0 for ESC and one byte
    uint8_t Final = 0;      // the byte that ended the sequence
    uint8_t Private = 0;    // '?' when the parameters begin with it, else 0
    bool Stray = false;     // a '?' after the first parameter byte: nothing accepts that
    uint8_t Count = 0;      // parameters written ("" 0, "5" 1, ";" 2), past kMaxParams too
    uint8_t SpillFrom = 0;  // the byte where parameter kMaxParams + 1 begins; 0 while none
    uint16_t Given = 0;     // bit i: parameter i has digits ("1;;3": bits 0 and 2)
    uint16_t Overflowed = 0;  // bit i: its digits went past 2147483647, so it reads as 0
    uint16_t Padded = 0;      // bit i: written with a leading zero ("09")
    // Values, each filled digit by digit. Only the first min(Count, kMaxParams)
    // belong to this sequence: read them through Param().
    std::array<int32_t, kMaxParams> Params{};

    // Parameter i (from 0): its value, or 0 when empty, overflowed, absent or
    // beyond the stored ones.
    int32_t Param(int i) const { return i >= 0 && i < Count && i < kMaxParams ? Params[static_cast<size_t>(i)] : 0; }
    bool IsGiven(int i) const { return i >= 0 && i < kMaxParams && (Given >> i & 1u); }
    bool IsOverflowed(int i) const { return i >= 0 && i < kMaxParams && (Overflowed >> i & 1u); }
    bool IsPadded(int i) const { return i >= 0 && i < kMaxParams && (Padded >> i & 1u); }
    bool IsControlSequence() const { return Intro == '['; }
};

}  // namespace vex

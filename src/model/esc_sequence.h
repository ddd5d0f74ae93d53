// `EscSequence`: one escape sequence in parsed form. The escape parser
// (text/esc_parser) fills it as the sequence's bytes arrive; once the final
// byte is in, the escape actions (text/esc_actions) read it; only SGR with
// more than 16 numbers goes back to the bytes for the ones past the 16th. A plain value of fixed size, kept in the escape
// interpreter's state, so the per-byte path allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vex {

struct EscSequence {
    // Parameters held. Further ones are counted in Count and written to one
    // spare slot that absorbs them; their bytes start at SpillFrom.
    static constexpr int kMaxParams = 16;
    // A value saturates here once its digits pass 2147483647.
    static constexpr uint32_t kOverflowed = 0x80000000u;

    // Where the parser stands: after the ESC, inside "ESC [", or at the end.
    enum class Stage : uint8_t { Escape, Params, Done };

    Stage At = Stage::Done;
    uint8_t Length = 0;     // bytes so far, the ESC included
    uint8_t Intro = 0;      // '[' for a control sequence, 0 for ESC and one byte
    uint8_t Final = 0;      // the byte that ended the sequence
    uint8_t Private = 0;    // '?' when the parameters begin with it, else 0
    bool Stray = false;     // a '?' after the first parameter byte: nothing accepts that
    uint8_t Count = 0;      // parameters written ("" 0, "5" 1, ";" 2), past kMaxParams too
    uint8_t SpillFrom = 0;  // the byte where parameter kMaxParams + 1 begins
    // Per parameter, filled digit by digit; only the first min(Count,
    // kMaxParams) belong to this sequence, so read them through the functions
    // below.
    std::array<uint32_t, kMaxParams + 1> Values{};  // up to kOverflowed
    std::array<uint8_t, kMaxParams + 1> Digits{};   // how many were written

    // Parameter i (from 0): its value, or 0 when empty, overflowed, absent or
    // beyond the stored ones.
    int32_t Param(int i) const {
        return Holds(i) && Values[Slot(i)] < kOverflowed ? static_cast<int32_t>(Values[Slot(i)]) : 0;
    }
    // It has digits ("1;;3": 0 and 2 have).
    bool IsGiven(int i) const { return Holds(i) && Digits[Slot(i)] > 0; }
    // Its digits went past 2147483647, so it reads as 0.
    bool IsOverflowed(int i) const { return Holds(i) && Values[Slot(i)] >= kOverflowed; }
    // Written with more digits than its value needs, a leading zero ("09").
    // Never for an overflowed one.
    bool IsPadded(int i) const {
        if (!Holds(i) || IsOverflowed(i)) return false;
        int needed = 1;
        for (uint32_t v = Values[Slot(i)]; v >= 10; v /= 10) ++needed;
        return Digits[Slot(i)] > needed;
    }
    bool IsControlSequence() const { return Intro == '['; }

private:
    bool Holds(int i) const { return i >= 0 && i < Count && i < kMaxParams; }
    static size_t Slot(int i) { return static_cast<size_t>(i); }
};

}  // namespace vex

// The escape parser: fills an `EscSequence` byte by byte, the parameters as
// their digits arrive, and says when the sequence is complete. Knows nothing
// of the terminal, so it is tested and fuzzed on its own; EscFilter drives it
// on the GUI thread. Allocates nothing.
//
// The grammar it accepts, ESC first:
//   ESC X                  X any byte but '[': complete at X
//   ESC [ P... F           P digits, ';' and '?'; F any other byte, even a
//                          control or a second ESC: complete at F
// A sequence longer than kMaxSequence bytes is refused at the byte that would
// make it longer. Numbers stop at 2147483647: a parameter with more in it is
// marked overflowed and reads as 0 (a list such as SGR takes it as 0, a
// single count refuses it). Past 16 parameters the count goes on and the
// rest share a spare slot; the only list that long, SGR, reads them again
// from the collected bytes (ForEachSpilledParam), so every code still applies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "model/esc_sequence.h"

namespace vex {

// The longest sequence, ESC and final byte included.
constexpr int kMaxSequence = 250;

// What one byte did to the sequence being parsed.
enum class EscStep : uint8_t {
    Collect,   // taken; the sequence goes on
    Complete,  // the final byte: the parsed form is whole
    Overlong,  // one byte past kMaxSequence (or a byte after the end): refused
};

// Starts a sequence at its ESC: every field of seq starts over (a parameter's
// slot as it opens).
void EscBegin(EscSequence& seq);

// One byte after the ESC.
EscStep EscParse(EscSequence& seq, uint8_t b);

// A parameter's value with one more decimal digit; once past 2147483647 it
// stays at EscSequence::kOverflowed.
inline uint32_t NextValue(uint32_t value, uint8_t digit) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{value} * 10 + digit, EscSequence::kOverflowed));
}

// Calls fn(value) for each parameter after the first kMaxParams, in order,
// reading them from the sequence's bytes (ESC first, final byte last); each
// is 0 where empty or overflowed. Only a list as long as a colour setting's
// can reach past the array.
template <class Fn>
void ForEachSpilledParam(const EscSequence& seq, std::string_view bytes, Fn&& fn) {
    if (seq.Count <= EscSequence::kMaxParams || seq.SpillFrom == 0) return;
    uint32_t value = 0;
    for (size_t i = seq.SpillFrom; i + 1 < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b == ';') {
            fn(value < EscSequence::kOverflowed ? static_cast<int32_t>(value) : 0);
            value = 0;
        } else if (b >= '0' && b <= '9') {
            value = NextValue(value, static_cast<uint8_t>(b - '0'));
        }
    }
    fn(value < EscSequence::kOverflowed ? static_cast<int32_t>(value) : 0);
}

}  // namespace vex

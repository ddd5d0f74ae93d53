#include "text/esc_parser.h"

#include <algorithm>

namespace vex {

namespace {

// Count (at most one more than the semicolons), SpillFrom (a position) and
// a slot's digit count stay below 255.
static_assert(kMaxSequence < 255);

constexpr uint8_t kPrivateMarker = '?';

// Opens the parameter after a ';'. Those past the stored ones all go to the
// spare slot; a ';' before any digit first opens an empty parameter 0.
void Separator(EscSequence& s) {
    if (s.Count == 0) s.Count = 1;
    const int i = s.Count++;
    const size_t slot = static_cast<size_t>(std::min(i, EscSequence::kMaxParams));
    s.Values[slot] = 0;
    s.Digits[slot] = 0;
    if (i == EscSequence::kMaxParams) s.SpillFrom = s.Length;  // the byte after this ';'
}

EscStep End(EscSequence& s, uint8_t b) {
    s.Final = b;
    s.At = EscSequence::Stage::Done;
    return EscStep::Complete;
}

}  // namespace

void EscBegin(EscSequence& seq) {
    seq.At = EscSequence::Stage::Escape;
    seq.Length = 1;
    seq.Intro = 0;
    seq.Final = 0;
    seq.Private = 0;
    seq.Stray = false;
    seq.Count = 0;
    seq.SpillFrom = 0;
    // Parameter 0 opens with the first digit or ';'; each later one is
    // cleared as its ';' opens it.
    seq.Values[0] = 0;
    seq.Digits[0] = 0;
}

EscStep EscParse(EscSequence& seq, uint8_t b) {
    if (seq.Length >= kMaxSequence) {
        seq.At = EscSequence::Stage::Done;
        return EscStep::Overlong;
    }
    ++seq.Length;
    switch (seq.At) {
        case EscSequence::Stage::Params: {
            const auto digit = static_cast<uint8_t>(b - '0');
            if (digit < 10) {
                if (seq.Count == 0) seq.Count = 1;
                const size_t slot = static_cast<size_t>(std::min(seq.Count - 1, EscSequence::kMaxParams));
                seq.Values[slot] = NextValue(seq.Values[slot], digit);
                ++seq.Digits[slot];
            } else if (b == ';') {
                Separator(seq);
            } else if (b == kPrivateMarker) {
                // Only as the first byte after "ESC [" is it a marker.
                if (seq.Length == 3)
                    seq.Private = b;
                else
                    seq.Stray = true;
            } else {
                return End(seq, b);
            }
            return EscStep::Collect;
        }
        case EscSequence::Stage::Escape:
            if (b != '[') return End(seq, b);
            seq.Intro = b;
            seq.At = EscSequence::Stage::Params;
            return EscStep::Collect;
        case EscSequence::Stage::Done: break;
    }
    // A byte after the end, before the next EscBegin.
    --seq.Length;
    return EscStep::Overlong;
}

}  // namespace vex

#include "text/esc_parser.h"

namespace vex {

namespace {

// Count (at most one more than the semicolons) and SpillFrom (a position)
// stay below 255.
static_assert(kMaxSequence < 255);

constexpr uint8_t kPrivateMarker = '?';

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// Opens parameter Count (from 0) as empty. Only a ';' opens one past the
// first, and it is already counted in Length.
void OpenParam(EscSequence& s) {
    const int i = s.Count++;
    if (i < EscSequence::kMaxParams) s.Params[static_cast<size_t>(i)] = 0;
    else if (i == EscSequence::kMaxParams) s.SpillFrom = s.Length;  // the byte after this ';'
}

void Digit(EscSequence& s, uint8_t b) {
    if (s.Count == 0) OpenParam(s);
    const int i = s.Count - 1;
    if (i >= EscSequence::kMaxParams) return;
    const auto bit = static_cast<uint16_t>(1u << i);
    if (s.Overflowed & bit) return;
    int32_t& value = s.Params[static_cast<size_t>(i)];
    if ((s.Given & bit) && value == 0) s.Padded |= bit;
    s.Given |= bit;
    if (!AddDigit(value, b)) {
        s.Overflowed |= bit;
        value = 0;
    }
}

void Separator(EscSequence& s) {
    if (s.Count == 0) OpenParam(s);  // ";" is two parameters, the first empty
    OpenParam(s);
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
    seq.Given = 0;
    seq.Overflowed = 0;
    seq.Padded = 0;
    // Params are cleared one by one as each parameter opens.
}

EscStep EscParse(EscSequence& seq, uint8_t b) {
    if (seq.At == EscSequence::Stage::Done || seq.Length >= kMaxSequence) {
        seq.At = EscSequence::Stage::Done;
        return EscStep::Overlong;
    }
    ++seq.Length;
    if (seq.At == EscSequence::Stage::Escape) {
        if (b != '[') return End(seq, b);
        seq.Intro = b;
        seq.At = EscSequence::Stage::Params;
        return EscStep::Collect;
    }
    if (IsDigit(b)) {
        Digit(seq, b);
    } else if (b == ';') {
        Separator(seq);
    } else if (b == kPrivateMarker) {
        // Only as the first byte after "ESC [" is it a marker.
        if (seq.Length == 3) seq.Private = b;
        else seq.Stray = true;
    } else {
        return End(seq, b);
    }
    return EscStep::Collect;
}

}  // namespace vex

// Feeds arbitrary bytes to the escape parser alone, one sequence after
// another on one reused form: each starts with an ESC of its own and takes
// input bytes until the parser ends it. Every ended sequence is checked
// against a slow reading of its bytes (split at ';', numbers compared as
// digit strings); anything else traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "text/esc_parser.h"

namespace {

using vex::EscSequence;
using vex::EscStep;

bool IsParamByte(char c) { return (c >= '0' && c <= '9') || c == ';' || c == '?'; }

// A parameter's digits as the parser should read them.
struct Reading {
    bool given = false;
    bool overflowed = false;
    bool padded = false;
    int32_t value = 0;
};

// Leading zeros go first, so the length test sees significant digits only. INT32_MAX has ten
// digits, and for strings of equal length text order is number order: "0002147483648" strips to
// ten digits above the limit, so it overflows and its value stays 0. "007" is padded with value 7;
// a lone "0" is not padded.
Reading Read(std::string_view digits) {
    Reading r;
    r.given = !digits.empty();
    size_t first = digits.find_first_not_of('0');
    std::string_view significant = first == std::string_view::npos ? std::string_view{} : digits.substr(first);
    r.overflowed = significant.size() > 10 || (significant.size() == 10 && significant > "2147483647");
    r.padded = !r.overflowed && digits.size() > 1 && digits[0] == '0';
    if (!r.overflowed) {
        int64_t v = 0;
        for (char c : significant) v = v * 10 + (c - '0');
        r.value = static_cast<int32_t>(v);
    }
    return r;
}

void CheckControlSequence(const EscSequence& s, std::string_view bytes) {
    FUZZ_CHECK(s.Intro == '[');
    std::string_view body = bytes.substr(2, bytes.size() - 3);
    for (char c : body) FUZZ_CHECK(IsParamByte(c));
    FUZZ_CHECK(!IsParamByte(bytes.back()));

    // Only a '?' right after the '[' is the marker; later ones are stray. "?1?2" is both marked
    // and stray, and its one parameter reads 12.
    const bool marked = !body.empty() && body[0] == '?';
    FUZZ_CHECK(s.Private == (marked ? '?' : 0));
    if (marked) body.remove_prefix(1);
    FUZZ_CHECK(s.Stray == (body.find('?') != std::string_view::npos));

    // A stray '?' stands between digits without splitting them.
    std::string list;
    for (char c : body)
        if (c != '?') list += c;
    std::vector<std::string_view> pieces;
    // An empty list has no parameters at all, while ";" has two that are not given. The push after
    // the loop adds the piece behind the last ';', so "5;" yields "5" and "".
    if (!list.empty()) {
        std::string_view rest = list;
        for (size_t semi; (semi = rest.find(';')) != std::string_view::npos; rest.remove_prefix(semi + 1))
            pieces.push_back(rest.substr(0, semi));
        pieces.push_back(rest);
    }
    FUZZ_CHECK(s.Count == pieces.size());
    for (size_t i = 0; i < pieces.size() && i < EscSequence::kMaxParams; ++i) {
        const Reading r = Read(pieces[i]);
        const int n = static_cast<int>(i);
        FUZZ_CHECK(s.IsGiven(n) == r.given);
        FUZZ_CHECK(s.IsOverflowed(n) == r.overflowed);
        FUZZ_CHECK(s.IsPadded(n) == r.padded);
        FUZZ_CHECK(s.Param(n) == r.value);
    }
    // Asking one past the last parameter must read as 0.
    FUZZ_CHECK(s.Param(s.Count) == 0);
    // Parameters beyond the stored ones are read back from the bytes, so counting starts at
    // kMaxParams. With fewer pieces the callback must not run, and the count stays there.
    size_t spilled = EscSequence::kMaxParams;
    vex::ForEachSpilledParam(s, bytes, [&](int32_t v) {
        FUZZ_CHECK(spilled < pieces.size());
        FUZZ_CHECK(v == Read(pieces[spilled]).value);
        ++spilled;
    });
    FUZZ_CHECK(spilled == std::max(pieces.size(), size_t{EscSequence::kMaxParams}));
}

void CheckComplete(const EscSequence& s, std::string_view bytes) {
    FUZZ_CHECK(bytes.size() >= 2 && bytes.size() <= vex::kMaxSequence);
    FUZZ_CHECK(s.Length == bytes.size());
    FUZZ_CHECK(s.Final == static_cast<uint8_t>(bytes.back()));
    if (bytes[1] != '[') {
        // On a reused form these zeros also show that nothing is left from the previous sequence.
        FUZZ_CHECK(bytes.size() == 2 && s.Intro == 0 && s.Count == 0 && s.Private == 0 && !s.Stray);
        return;
    }
    CheckControlSequence(s, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Being static, it carries state across inputs too, so whatever EscBegin fails to clear can
    // surface in a later check.
    static EscSequence seq;  // reused, as the terminal's is
    std::string bytes;
    size_t at = 0;
    while (at < size) {
        vex::EscBegin(seq);
        bytes.assign(1, '\x1b');
        EscStep step = EscStep::Collect;
        while (at < size && step == EscStep::Collect) {
            const uint8_t b = data[at++];
            step = vex::EscParse(seq, b);
            // The byte that makes a sequence overlong is consumed but not kept, so bytes then
            // holds exactly kMaxSequence.
            if (step != EscStep::Overlong) bytes += static_cast<char>(b);
        }
        if (step == EscStep::Complete)
            CheckComplete(seq, bytes);
        else if (step == EscStep::Overlong) {
            FUZZ_CHECK(bytes.size() == vex::kMaxSequence && bytes[1] == '[');
            for (char c : std::string_view(bytes).substr(2)) FUZZ_CHECK(IsParamByte(c));
        } else
            FUZZ_CHECK(seq.Length == bytes.size());
    }
    return 0;
}

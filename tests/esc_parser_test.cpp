// The escape parser alone: bytes in, the parsed form out, written down as a
// short text ("CSI ? [1006] h"). Every row is parsed on a fresh form and again
// on a form that has just held a sequence using every field, which must not
// show through.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text/esc_parser.h"

namespace vex::test {
namespace {

std::string ByteText(uint8_t b) {
    if (b > 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", b);
    return hex;
}

// The parsed form as text: "ESC 7"; or "CSI", the marker, "stray", the
// stored parameters ("_" empty, "big" overflowed, a leading "0" when padded),
// "then" and the spilled ones, and the final byte.
std::string Render(const EscSequence& s, std::string_view bytes) {
    if (!s.IsControlSequence()) return "ESC " + ByteText(s.Final);
    std::string text = "CSI";
    if (s.Private) text += std::string(" ") + static_cast<char>(s.Private);
    if (s.Stray) text += " stray";
    text += " [";
    for (int i = 0; i < s.Count && i < EscSequence::kMaxParams; ++i) {
        if (i > 0) text += ' ';
        if (s.IsOverflowed(i))
            text += "big";
        else if (!s.IsGiven(i))
            text += "_";
        else
            text += (s.IsPadded(i) ? "0" : "") + std::to_string(s.Param(i));
    }
    text += "]";
    if (s.Count > EscSequence::kMaxParams) {
        text += " then";
        ForEachSpilledParam(s, bytes, [&](int32_t v) { text += " " + std::to_string(v); });
    }
    return text + " " + ByteText(s.Final);
}

// Feeds a sequence (ESC first); every byte but the last must be collected.
EscStep Feed(EscSequence& s, std::string_view bytes) {
    EscBegin(s);
    EscStep step = EscStep::Collect;
    for (size_t i = 1; i < bytes.size(); ++i) {
        if (step != EscStep::Collect) {
            ADD_FAILURE() << "ended at byte " << i - 1 << " of " << bytes.size();
            break;
        }
        step = EscParse(s, static_cast<uint8_t>(bytes[i]));
    }
    return step;
}

// "1;2;3", or with sep " " as the form shows them, "1 2 3".
std::string Numbers(int from, int to, const char* sep = ";") {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i > from ? sep : "") + std::to_string(i);
    return s;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    std::string form;
};

const ParseCase kCases[] = {
    {"NoParameters", "\x1b[H", "CSI [] H"},
    {"OneParameter", "\x1b[5A", "CSI [5] A"},
    {"EmptyBetween", "\x1b[1;;3m", "CSI [1 _ 3] m"},
    {"SeparatorOnly", "\x1b[;H", "CSI [_ _] H"},
    {"TrailingSeparator", "\x1b[1;2;m", "CSI [1 2 _] m"},
    {"SixteenParameters", "\x1b[" + Numbers(1, 16) + "m", "CSI [" + Numbers(1, 16, " ") + "] m"},
    {"SeventeenthCountedNotStored", "\x1b[" + Numbers(1, 17) + "m", "CSI [" + Numbers(1, 16, " ") + "] then 17 m"},
    {"SpilledEmptyHugeAndLast", "\x1b[" + Numbers(1, 16) + ";;99999999999;5;m",
     "CSI [" + Numbers(1, 16, " ") + "] then 0 0 5 0 m"},
    {"LargestNumber", "\x1b[2147483647C", "CSI [2147483647] C"},
    {"OneTooLarge", "\x1b[2147483648C", "CSI [big] C"},
    {"HugeThenSmall", "\x1b[99999999999999999999;7H", "CSI [big 7] H"},
    {"LeadingZeros", "\x1b[007;0H", "CSI [07 0] H"},
    {"LeadingZerosDoNotOverflow", "\x1b[000000000002147483647C", "CSI [02147483647] C"},
    {"PrivateMarker", "\x1b[?1006h", "CSI ? [1006] h"},
    {"PrivateMarkerAlone", "\x1b[?l", "CSI ? [] l"},
    {"PrivatePadded", "\x1b[?09h", "CSI ? [09] h"},
    {"MarkerInsideIsStray", "\x1b[1?2h", "CSI stray [12] h"},
    {"SecondMarkerIsStray", "\x1b[??9h", "CSI ? stray [9] h"},
    {"CutBySecondEsc", "\x1b[12\x1b", "CSI [12] 0x1b"},
    {"EndedByControl", "\x1b[12\r", "CSI [12] 0x0d"},
    {"EndedByHighByte", "\x1b[1\xb3", "CSI [1] 0xb3"},
    {"EscAndDigit",
     "\x1b"
     "7",
     "ESC 7"},
    {"EscAndLetter", "\x1bM", "ESC M"},
    {"EscEsc", "\x1b\x1b", "ESC 0x1b"},
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class EscParserRows : public ::testing::TestWithParam<ParseCase> {};

TEST_P(EscParserRows, ParsedForm) {
    const ParseCase& c = GetParam();
    EscSequence fresh;
    ASSERT_EQ(Feed(fresh, c.bytes), EscStep::Complete);
    EXPECT_EQ(Render(fresh, c.bytes), c.form);
    EXPECT_EQ(fresh.Length, c.bytes.size());
    EXPECT_EQ(fresh.Param(EscSequence::kMaxParams), 0) << "only the stored parameters are read";

    // A form that has held a marker, a stray '?', an overflowed, a padded and
    // a spilled parameter, and an ESC-and-one-byte sequence before that.
    EscSequence used;
    ASSERT_EQ(Feed(used,
                   "\x1b"
                   "7"),
              EscStep::Complete);
    const std::string dirty = "\x1b[?07;99999999999;" + Numbers(3, 19) + "?m";
    ASSERT_EQ(Feed(used, dirty), EscStep::Complete);
    ASSERT_EQ(Render(used, dirty), "CSI ? stray [07 big " + Numbers(3, 16, " ") + "] then 17 18 19 m");
    ASSERT_EQ(Feed(used, c.bytes), EscStep::Complete);
    EXPECT_EQ(Render(used, c.bytes), c.form);
    EXPECT_EQ(used.Param(used.Count), 0) << "a parameter past the count reads as 0";
}

INSTANTIATE_TEST_SUITE_P(Rows, EscParserRows, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EscParser, LengthLimit) {
    // 250 bytes, ESC and final byte included, is the longest.
    EscSequence s;
    const std::string longest = "\x1b[" + std::string(kMaxSequence - 3, '1') + "m";
    ASSERT_EQ(Feed(s, longest), EscStep::Complete);
    EXPECT_EQ(s.Length, kMaxSequence);
    EXPECT_EQ(Render(s, longest), "CSI [big] m");

    // The 251st byte is refused whatever it is; so is any byte after an end.
    EXPECT_EQ(Feed(s, "\x1b[" + std::string(kMaxSequence - 2, ';')), EscStep::Collect);
    EXPECT_EQ(s.Count, kMaxSequence - 1);
    EXPECT_EQ(EscParse(s, 'm'), EscStep::Overlong);
    EXPECT_EQ(s.Length, kMaxSequence);
    ASSERT_EQ(Feed(s, "\x1bM"), EscStep::Complete);
    EXPECT_EQ(EscParse(s, 'M'), EscStep::Overlong);
}

}  // namespace
}  // namespace vex::test

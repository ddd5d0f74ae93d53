// The escape actions' table through the whole receive path: which sequences
// it takes, and the parameter shapes each action refuses.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "param_name.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// What the terminal made of a sequence: "PASS", "FAIL", or "collecting".
std::string Verdict(TestTerminal& tt, const std::string& bytes) {
    tt.trace.lines.clear();
    tt.Feed(bytes);
    if (tt.trace.lines.empty()) {
        if (!tt.t.escFilter.EscActive) return "no trace";
        tt.Feed("\x7f");  // ends it, refused, for the next case
        return "collecting";
    }
    // The first line is the escape interpreter's: a refused sequence goes on
    // as text, and a CR in it may end a graphics command after it.
    const std::string line = tt.trace.lines.front().substr(8);
    if (line.rfind("PASS: <ESC>", 0) == 0) return "PASS";
    if (line.rfind("FAIL: <ESC>", 0) == 0) return "FAIL";
    return line;
}

TEST(EscActions, EveryFinalByteOfEveryKind) {
    struct Kind {
        const char* prefix;
        std::string taken;  // the final bytes with an action
    };
    const Kind kinds[] = {{"\x1b", "78DEM"}, {"\x1b[", "ABCDHJKfmr"}, {"\x1b[?", ""}};
    TestTerminal tt;
    tt.GoOnline();
    for (const Kind& k : kinds) {
        const std::string prefix = k.prefix;
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const bool collects = prefix == "\x1b" ? c == '[' : (std::isdigit(b) || c == ';' || c == '?');
            const std::string expected = collects                               ? "collecting"
                                         : k.taken.find(c) != std::string::npos ? "PASS"
                                                                                : "FAIL";
            EXPECT_EQ(Verdict(tt, prefix + c), expected) << ParamName(prefix.substr(1)) << " then byte " << b;
        }
    }
}

struct ShapeCase {
    const char* name;
    std::string params;  // between "ESC [" and the final byte
    char final;
    const char* verdict;
};

std::string Repeat(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

const ShapeCase kShapes[] = {
    {"MouseMode", "?1006", 'h', "PASS"},
    {"MouseModeOff", "?9", 'l', "PASS"},
    {"MouseModeWithLeadingZero", "?09", 'h', "FAIL"},
    {"MouseModeTwoNumbers", "?9;", 'h', "FAIL"},
    {"MouseModeTwoMarkers", "??9", 'h', "FAIL"},
    {"MouseModeWithoutMarker", "9", 'h', "FAIL"},
    {"MouseModeNoNumber", "?", 'l', "FAIL"},
    {"MouseModeTooLarge", "?99999999999", 'h', "FAIL"},
    {"MarkerInsideColours", "1?2", 'm', "FAIL"},
    {"MarkerOnColours", "?1", 'm', "FAIL"},
    {"ColoursEmptyAndHuge", ";99999999999", 'm', "PASS"},
    {"PositionHugeRow", "99999999999;5", 'H', "PASS"},
    {"PositionSeventeenNumbers", Repeat("1;", 16) + "1", 'H', "FAIL"},
    {"RegionSeventeenNumbers", Repeat("1;", 16) + "1", 'r', "FAIL"},
    {"UpSeventeenNumbers", Repeat("1;", 16) + "1", 'A', "FAIL"},
    {"UpHuge", "99999999999", 'A', "FAIL"},
    {"EraseWithLeadingZeros", "002", 'J', "PASS"},
    {"ReportWithLeadingZero", "06", 'n', "PASS"},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class EscShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EscShapes, Verdict) {
    const ShapeCase& c = GetParam();
    TestTerminal tt;
    tt.GoOnline();
    EXPECT_EQ(Verdict(tt, "\x1b[" + c.params + c.final), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Rows, EscShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EscActions, ColoursPastTheSixteenthNumberApply) {
    // 18 codes: the last two fall beyond the parsed form's array.
    TestTerminal tt;
    tt.Feed("\x1b[" + Repeat("1;", 16) + "31;44m");
    EXPECT_EQ(tt.t.screen.CurStyle, kStyleBold);
    EXPECT_EQ(tt.t.screen.CurFG, 1);
    EXPECT_EQ(tt.t.screen.CurBG, 4);
    // An empty code past the array resets like any other.
    tt.Feed("\x1b[" + Repeat("31;", 16) + ";32m");
    EXPECT_EQ(tt.t.screen.CurFG, 2);
    EXPECT_EQ(tt.t.screen.CurStyle, 0);
}

}  // namespace
}  // namespace vex::test

// Escape sequences in, screen text, cursor, attributes, replies and trace out.
// Every row is fed whole and again split in two halves across pump ticks.
#include <gtest/gtest.h>

#include "text/esc_filter.h"
#include "text/esc_parser.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// A refused sequence is shown as text without its ESC, so the cursor follows from its length:
// "[5n" is three characters and leaves column 4.
struct EscCase {
    const char* name;
    std::string setup;  // fed first; its trace lines are dropped
    std::string input;
    int col, row;       // cursor after input
    std::string row1;   // text of row 1 afterwards (trailing blanks dropped)
    std::string reply;  // bytes sent to the port
    std::string trace;  // last trace line, without its number
};

// Writes ESC as "~", because a hex escape in a literal swallows the hex digits after it: "\x1b"
// followed directly by 8, D, E or c would be read as one larger number. A row therefore cannot
// feed a real tilde.
std::string E(std::string_view s) {
    std::string out;
    for (char c : s) out += (c == '~') ? '\x1b' : c;
    return out;
}

// Rows without a setup start at column 1, row 1. In right_overflow_fails the count is one above
// the largest int, so the 12 characters "[2147483648C" are printed and the cursor stands at 13. In
// esc_interrupts_csi the second ESC only ends the first sequence, and "[2J" after it is plain
// text. In cr_inside_fails the CR still acts, which is why the column is 1.
const EscCase kCases[] = {
    {"erase_display_keeps_cursor", "ab~[1;5H", E("~[2J"), 5, 1, "", "", E("PASS: <ESC>[2J")},
    {"home_plain", "~[5;5H", E("~[H"), 1, 1, "", "", E("PASS: <ESC>[H")},
    {"home_empty_fields", "~[5;5H", E("~[;H"), 1, 1, "", "", E("PASS: <ESC>[;H")},
    {"home_zeros", "~[5;5H", E("~[0;0H"), 1, 1, "", "", E("PASS: <ESC>[0;0H")},
    {"row_only", "", E("~[5H"), 1, 5, "", "", E("PASS: <ESC>[5H")},
    {"row_col_f", "", E("~[5;10f"), 10, 5, "", "", E("PASS: <ESC>[5;10f")},
    {"clamped_position", "", E("~[99;99H"), 80, 24, "", "", E("PASS: <ESC>[99;99H")},
    {"three_fields_fail", "", E("~[1;2;3H"), 8, 1, "[1;2;3H", "", E("FAIL: <ESC>[1;2;3H")},
    {"up_two_fields_fail", "~[5;1H", E("~[1;2A"), 6, 5, "", "", E("FAIL: <ESC>[1;2A")},
    {"up_question_fail", "~[5;1H", E("~[?5A"), 5, 5, "", "", E("FAIL: <ESC>[?5A")},
    {"up_default_one", "~[5;1H", E("~[A"), 1, 4, "", "", E("PASS: <ESC>[A")},
    {"up_zero_is_one", "~[5;1H", E("~[0A"), 1, 4, "", "", E("PASS: <ESC>[0A")},
    {"right_max", "", E("~[2147483647C"), 80, 1, "", "", E("PASS: <ESC>[2147483647C")},
    {"right_overflow_fails", "", E("~[2147483648C"), 13, 1, "[2147483648C", "", E("FAIL: <ESC>[2147483648C")},
    {"left_past_edge", "~[1;3H", E("~[4D"), 1, 1, "", "", E("PASS: <ESC>[4D")},
    {"up_past_edge_above_region", "~[5;20r~[3;1H", E("~[4A"), 1, 1, "", "", E("PASS: <ESC>[4A")},
    {"report_position", "~[3;1Habcdefgh", E("~[6n"), 9, 3, "", E("~[3;9R"), E("PASS: <ESC>[6n")},
    {"report_five_fails", "", E("~[5n"), 4, 1, "[5n", "", E("FAIL: <ESC>[5n")},
    {"report_empty_fails", "", E("~[n"), 3, 1, "[n", "", E("FAIL: <ESC>[n")},
    {"private_mode_fails", "", E("~[?25h"), 6, 1, "[?25h", "", E("FAIL: <ESC>[?25h")},
    {"mode_1000_fails", "", E("~[?1000h"), 8, 1, "[?1000h", "", E("FAIL: <ESC>[?1000h")},
    {"ansi_mode_fails", "", E("~[4h"), 4, 1, "[4h", "", E("FAIL: <ESC>[4h")},
    {"unknown_esc_fails", "", E("~c"), 2, 1, "c", "", E("FAIL: <ESC>c")},
    {"esc_interrupts_csi", "", E("~[1~[2J"), 6, 1, "[1[2J", "", E("FAIL: <ESC>[1~")},
    {"cr_inside_fails", "", E("~[12\r"), 1, 1, "[12", "", E("FAIL: <ESC>[12\r")},
    {"region_unchanged_homes", "~[5;5H", E("~[20;5r"), 1, 1, "", "", E("PASS: <ESC>[20;5r")},
    {"region_one_field_fails", "", E("~[5r"), 4, 1, "[5r", "", E("FAIL: <ESC>[5r")},
    {"restore_nothing_saved", "~[4;4H", E("~8"), 4, 4, "", "", E("PASS: <ESC>8")},
    {"sgr_unknown_passes", "", E("~[38;5;200m"), 1, 1, "", "", E("PASS: <ESC>[38;5;200m")},
    {"sgr_question_fails", "", E("~[?1m"), 5, 1, "[?1m", "", E("FAIL: <ESC>[?1m")},
    {"high_byte_final_fails", "", E("~[1\xb3"), 4, 1, "[1\xb3", "", E("FAIL: <ESC>[1\xb3")},
};

// Lets gtest name the row in a failure message instead of dumping the struct; it is found through
// the namespace of EscCase, so it must stay there.
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

// The bool chooses the split feed.
class EscCaseTest : public ::testing::TestWithParam<std::tuple<EscCase, bool>> {};

TEST_P(EscCaseTest, Table) {
    const auto& [c, split] = GetParam();
    TestTerminal tt;
    tt.GoOnline();
    tt.Feed(E(c.setup));
    tt.trace.lines.clear();
    if (split) {
        // "~[2J" becomes "~[" and "2J", while the three bytes of "~[H" become "~" and "[H", so the
        // filter must keep its state between two feeds, even right after the ESC.
        tt.Feed(c.input.substr(0, c.input.size() / 2));
        tt.Feed(c.input.substr(c.input.size() / 2));
    } else {
        tt.Feed(c.input);
    }
    EXPECT_EQ(tt.t.screen.CurCol, c.col);
    EXPECT_EQ(tt.t.screen.CurRow, c.row);
    // A row with a setup and an empty row1 leaves the text unchecked: up_two_fields_fail, for one,
    // prints its refused bytes on row 5.
    if (c.setup.empty() || c.row1.size()) {
        EXPECT_EQ(tt.Text(1), c.row1);
    }
    EXPECT_EQ(tt.device.sent, c.reply);
    // Stops the test here, since back() on an empty list is undefined.
    ASSERT_FALSE(tt.trace.lines.empty());
    // Skips the six digits and two blanks in front of the verdict.
    EXPECT_EQ(tt.trace.lines.back().substr(8), c.trace);
    EXPECT_FALSE(tt.t.escFilter.EscActive);
}

INSTANTIATE_TEST_SUITE_P(Rows, EscCaseTest, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& row) {
                             // Each row runs twice, and gtest needs distinct names, so the split
                             // run gets a suffix.
                             return std::string(std::get<0>(row.param).name) + (std::get<1>(row.param) ? "_split" : "");
                         });

// Sequences handled while the trace is hidden use up no numbers: after two of them the next line
// shown is 000002.
TEST(EscFilter, TraceLineNumbering) {
    TestTerminal tt;
    tt.Feed(E("~[2J"));
    ASSERT_EQ(tt.trace.lines.size(), 1u);
    EXPECT_EQ(tt.trace.lines[0], E("000001  PASS: <ESC>[2J"));
    tt.trace.shown = false;
    tt.Feed(E("~[2J~[2J"));
    EXPECT_EQ(tt.t.display.TraceCount, 1);
    tt.trace.shown = true;
    tt.Feed(E("~[H"));
    EXPECT_EQ(tt.trace.lines.back(), E("000002  PASS: <ESC>[H"));
}

// Up stops at the top margin when the cursor starts on or below it, otherwise at row 1; down stops
// at the bottom margin when it starts on or above it, otherwise at row 24. So from row 15, below
// the region, 20 up passes row 10 and ends at 5.
TEST(EscFilter, CursorMovesWithinRegion) {
    struct Move {
        int from;
        const char* seq;
        int to;
    };
    const Move moves[] = {{7, "~[20A", 5},   {7, "~[20B", 10}, {3, "~[20A", 1},        {3, "~[20B", 10},
                          {15, "~[20B", 24}, {15, "~[20A", 5}, {7, "~[2147483647A", 5}};
    for (const Move& m : moves) {
        TestTerminal tt;
        tt.Feed(E("~[5;10r"));
        // Set after the region, because the region sequence also sends the cursor home.
        tt.t.screen.CurRow = m.from;
        tt.Feed(E(m.seq));
        EXPECT_EQ(tt.t.screen.CurRow, m.to) << m.seq << " from row " << m.from;
    }
}

TEST(EscFilter, EraseDisplayAndLine) {
    TestTerminal tt;
    std::string full(80, 'x');
    // Writing the 80th column leaves the wrap pending, so even the full row 24 does not scroll the
    // screen.
    for (int r = 1; r <= 24; ++r) tt.Feed(E("~[" + std::to_string(r) + "H") + full);
    tt.Feed(E("~[5;10H~[J"));
    EXPECT_EQ(tt.Text(5), std::string(9, 'x'));
    EXPECT_EQ(tt.Text(6), "");
    EXPECT_EQ(tt.Text(24), "");
    EXPECT_EQ(tt.Text(4), full);
    // Erasing up to the cursor includes its own column: rows 1 and 2 go, and on row 3 columns 1 to
    // 10, which leaves 70 of the 80.
    tt.Feed(E("~[3;10H~[1J"));
    EXPECT_EQ(tt.Text(1), "");
    EXPECT_EQ(tt.Row(3), std::string(10, ' ') + std::string(70, 'x'));
    tt.Feed(E("~[4;10H~[1K"));
    EXPECT_EQ(tt.Row(4), std::string(10, ' ') + std::string(70, 'x'));
    // Columns 1 to 10 are already blank from the step before, so erasing from column 10 on empties
    // the row.
    tt.Feed(E("~[4;10H~[K"));
    EXPECT_EQ(tt.Text(4), "");
    tt.Feed(E("~[4;1H~[3K"));  // not an erase code
    EXPECT_EQ(tt.Text(4), "[3K");
    EXPECT_EQ(tt.t.screen.CurRow, 4);
}

// Column 81 means that the row is full and the next character will wrap. An erase that started
// there would clear nothing, so it has to start at column 80, and the wrap stays pending.
TEST(EscFilter, EraseAtPendingWrapClearsLastColumn) {
    TestTerminal tt;
    tt.Feed(std::string(80, 'x'));
    ASSERT_EQ(tt.t.screen.CurCol, 81);
    tt.Feed(E("~[K"));
    EXPECT_EQ(tt.Text(1), std::string(79, 'x'));
    EXPECT_EQ(tt.t.screen.CurCol, 81);
}

// Foreground 7 and background 0 are the defaults that 0, 39 and 49 bring back. Dim and reverse
// have flags of their own outside the style bits, and reverse does not swap the stored colours. In
// "~[;1m" the empty first field reads as 0, so it resets before bold is set.
TEST(EscFilter, SelectGraphicRendition) {
    struct Sgr {
        const char* seq;
        int fg, bg;
        uint8_t style;
        bool dim, reverse;
    };
    const Sgr rows[] = {
        {"~[1;31;44m", 1, 4, kStyleBold, false, false},
        {"~[1;2;4;7m~[m", 7, 0, 0, false, false},
        {"~[1;2;4;7m~[0m", 7, 0, 0, false, false},
        {"~[31;0m", 7, 0, 0, false, false},
        {"~[33;45m~[;1m", 7, 0, kStyleBold, false, false},
        {"~[2;4;7m", 7, 0, kStyleUnderline, true, true},
        {"~[32;42m~[39;49m", 7, 0, 0, false, false},
        {"~[35m~[99999999999m", 7, 0, 0, false, false},  // too large reads as 0
        {"~[36;46;38;5;200m", 6, 6, 0, false, false},
    };
    for (const Sgr& r : rows) {
        TestTerminal tt;
        tt.Feed(E(r.seq));
        EXPECT_EQ(tt.t.screen.CurFG, r.fg) << r.seq;
        EXPECT_EQ(tt.t.screen.CurBG, r.bg) << r.seq;
        EXPECT_EQ(tt.t.screen.CurStyle, r.style) << r.seq;
        EXPECT_EQ(tt.t.screen.CurDim, r.dim) << r.seq;
        EXPECT_EQ(tt.t.screen.CurReverse, r.reverse) << r.seq;
    }
}

// The steps share one terminal. Code 9 switches reporting, while 1006 and 1015 choose the mode;
// switching 1015 off gives 0, not the 1 chosen before it.
TEST(EscFilter, MouseModes) {
    TestTerminal tt;
    tt.Feed(E("~[?9h"));
    EXPECT_TRUE(tt.t.input.MouseReport);
    tt.Feed(E("~[?1006h"));
    EXPECT_EQ(tt.t.input.MouseMode, 1);
    tt.Feed(E("~[?1015h"));
    EXPECT_EQ(tt.t.input.MouseMode, 2);
    tt.Feed(E("~[?1015l"));
    EXPECT_EQ(tt.t.input.MouseMode, 0);
    tt.Feed(E("~[?9l"));
    EXPECT_FALSE(tt.t.input.MouseReport);
}

TEST(EscFilter, ScrollRegionRules) {
    struct Region {
        const char* seq;
        int top, bottom;
    };
    // A top that is not above the bottom, or a single field, leaves 5 to 20 in force. Out-of-range
    // values are clamped, so 0 and 99 become 1 and 24, and no fields at all restore the whole
    // screen.
    const Region rows[] = {{"~[5;20r", 5, 20},     {"~[5;20r~[20;5r", 5, 20}, {"~[5;20r~[5;5r", 5, 20},
                           {"~[5;20r~[5r", 5, 20}, {"~[0;99r", 1, 24},        {"~[5;20r~[r", 1, 24}};
    for (const Region& r : rows) {
        TestTerminal tt;
        tt.Feed(E("~[9;9H") + E(r.seq));
        EXPECT_EQ(tt.t.screen.ScrollTop, r.top) << r.seq;
        EXPECT_EQ(tt.t.screen.ScrollBottom, r.bottom) << r.seq;
    }
}

TEST(EscFilter, SaveRestoreOnce) {
    TestTerminal tt;
    tt.Feed(E("~[3;7H~[31;44;1m~7~[10;20H~[0m"));
    tt.Feed(E("~8"));
    EXPECT_EQ(tt.t.screen.CurCol, 7);
    EXPECT_EQ(tt.t.screen.CurRow, 3);
    EXPECT_EQ(tt.t.screen.CurFG, 1);
    EXPECT_EQ(tt.t.screen.CurBG, 4);
    EXPECT_EQ(tt.t.screen.CurStyle, kStyleBold);
    // The first restore used up the saved state, so this one leaves the cursor where the position
    // sequence put it.
    tt.Feed(E("~[10;20H~8"));
    EXPECT_EQ(tt.t.screen.CurCol, 20);
    EXPECT_EQ(tt.t.screen.CurRow, 10);
}

TEST(EscFilter, IndexAndReverseIndexScrollRegion) {
    TestTerminal tt;
    for (int r = 1; r <= 24; ++r) tt.Feed(E("~[" + std::to_string(r) + "H") + "line" + std::to_string(r));
    // At the top margin ESC M scrolls the region down: row 5 turns blank, line5 to line9 move down
    // one row and line10 drops out, while row 11 stays.
    tt.Feed(E("~[5;10r~[5;3H~M"));
    EXPECT_EQ(tt.Text(5), "");
    EXPECT_EQ(tt.Text(6), "line5");
    EXPECT_EQ(tt.Text(10), "line9");
    EXPECT_EQ(tt.Text(11), "line11");
    EXPECT_EQ(tt.t.screen.CurRow, 5);
    tt.Feed(E("~[24;3H~D"));  // below the region: still scrolls it
    EXPECT_EQ(tt.Text(5), "line5");
    EXPECT_EQ(tt.Text(10), "");
    EXPECT_EQ(tt.t.screen.CurRow, 24);
    // ESC E scrolls the region once more, bringing line6 to row 5, and also returns to column 1;
    // row 24 lies outside the region and keeps its text.
    tt.Feed(E("~[24;3H~E"));
    EXPECT_EQ(tt.t.screen.CurRow, 24);
    EXPECT_EQ(tt.t.screen.CurCol, 1);
    EXPECT_EQ(tt.Text(5), "line6");
    EXPECT_EQ(tt.Text(24), "line24");
}

TEST(EscFilter, LengthLimit) {
    TestTerminal tt;
    // ESC, "[" and 248 digits make 250 bytes, the most that is still collected. The next digit
    // ends the sequence, and all 251 bytes come back in out, the ESC included.
    tt.Feed(E("~[") + std::string(248, '1'));
    EXPECT_TRUE(tt.t.escFilter.EscActive);
    EXPECT_EQ(tt.t.escFilter.EscBuf.len, 250);
    ShortString out;
    // Called directly, past the terminal's receive path, so that the returned bytes can be read.
    EscFilter(tt.t, '1', out);
    EXPECT_FALSE(tt.t.escFilter.EscActive);
    ASSERT_EQ(out.len, 251);
    EXPECT_EQ(out.View(), E("~[") + std::string(249, '1'));
}

// The parameters as the parser leaves them for the actions.
TEST(EscFilter, ParsedParameters) {
    // Runs the parser alone, with "m" as the final byte. The check is an EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value.
    auto parsed = [](std::string_view p) {
        EscSequence s;
        EscBegin(s);
        EscParse(s, '[');
        for (char c : p) EscParse(s, static_cast<uint8_t>(c));
        EXPECT_EQ(EscParse(s, 'm'), EscStep::Complete) << p;
        return s;
    };
    // Count is the number of fields, empty ones included: a lone ";" has two and "1;2;" has three,
    // but no parameters at all give 0.
    EXPECT_EQ(parsed("").Count, 0);
    EXPECT_EQ(parsed("5").Count, 1);
    EXPECT_EQ(parsed(";").Count, 2);
    EXPECT_EQ(parsed("1;2;").Count, 3);
    EXPECT_EQ(parsed("?1").Private, '?');
    EXPECT_EQ(parsed("5;10").Param(1), 10);
    EXPECT_EQ(parsed("5;10").Param(2), 0);
    EXPECT_EQ(parsed(";7").Param(0), 0);
    // A number too large for an int reads as 0 and does not disturb the field after it;
    // IsOverflowed tells it from a real 0, which matters because cursor moves refuse it while
    // colours take it as a reset.
    EXPECT_EQ(parsed("99999999999;7").Param(0), 0);
    EXPECT_EQ(parsed("007").Param(0), 7);
    EXPECT_EQ(parsed("").Param(0), 0);
    EXPECT_EQ(parsed("2147483647").Param(0), 2147483647);
    EXPECT_FALSE(parsed("2147483647").IsOverflowed(0));
    EXPECT_TRUE(parsed("2147483648").IsOverflowed(0));
    EXPECT_EQ(parsed("1;2").Count, 2);
}

}  // namespace
}  // namespace vex::test

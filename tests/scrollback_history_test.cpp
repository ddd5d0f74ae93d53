// The scrollback history: what goes in (the rows a full-screen scroll loses,
// with their looks), what does not (a region's scroll, a scroll down), the
// ring's wrap, capacity 0, what keeps it (reset, clearing, a font change),
// the ScrollbackLines setting, and the view's lines, search and copy over it,
// the search also stepped on a budget of rows.
#include <gtest/gtest.h>

#include <variant>

#include "model/scrollback_history.h"
#include "session/commands/keyboard_commands.h"
#include "session/commands/menu_commands.h"
#include "session/setup/settings.h"
#include "terminal_fixture.h"
#include "texttools/scrollback_text.h"
#include "texttools/text_search.h"

namespace vex::test {
namespace {

std::string HistoryLine(const Terminal& t, uint64_t n) {
    const ScrollbackHistory::Row& r = t.history.At(n);
    std::string s(reinterpret_cast<const char*>(r.chars.data()), kScreenCols);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "row " + std::to_string(i) + "\r\n";
    return s;
}

TEST(ScrollbackHistory, TakesWhatAFullScreenScrollLosesWithItsLook) {
    TestTerminal tt;
    tt.Feed("\x1b[31;1mred\x1b[0m plain\r\n");
    tt.Feed(std::string(22, '\n'));
    EXPECT_EQ(tt.t.history.Size(), 0);  // row 1 still on the screen
    tt.Feed("\n");
    ASSERT_EQ(tt.t.history.Size(), 1);
    EXPECT_EQ(HistoryLine(tt.t, 0), "red plain");
    const ScrollbackHistory::Row& r = tt.t.history.At(0);
    // Each cell as it was drawn: the bold red glyph, the plain one, the erased rest.
    EXPECT_EQ(r.attrs[0], MakeGlyphAttr(8 + 1, 0, kStyleBold));
    EXPECT_EQ(r.attrs[4], MakeGlyphAttr(8 + 7, 0, 0));
    EXPECT_EQ(r.attrs[20], MakeFillAttr(0));
}

TEST(ScrollbackHistory, RegionScrollsAndScrollsDownKeepNothing) {
    TestTerminal tt;
    tt.Feed("top\x1b[5;10r\x1b[10;1H" + std::string(30, '\n'));  // inside a region
    tt.Feed("\x1b[r\x1b[1;1H\x1bM\x1bM");                        // reverse index at the top
    tt.Feed("\x1b[5;24r\x1b[24;1H\n\n");                         // a region reaching the bottom
    EXPECT_EQ(tt.t.history.Size(), 0);
    tt.Feed("\x1b[r\x1b[24;1H\n");
    EXPECT_EQ(tt.t.history.Size(), 1);
}

TEST(ScrollbackHistory, WrapsAtItsCapacityOldestOut) {
    TestTerminal tt;
    ASSERT_EQ(tt.t.history.Capacity(), kDefaultScrollbackLines);
    tt.Feed(Numbered(1, 10028));  // 23 lines fill the screen, then each scrolls
    EXPECT_EQ(tt.t.history.Size(), 10000);
    EXPECT_EQ(tt.t.history.Pushed(), 10005u);
    EXPECT_EQ(HistoryLine(tt.t, tt.t.history.FirstHeld()), "row 6");
    EXPECT_EQ(HistoryLine(tt.t, tt.t.history.Pushed() - 1), "row 10005");
}

TEST(ScrollbackHistory, CapacityZeroKeepsNothing) {
    TestTerminal tt;
    tt.t.history.SetCapacity(0);
    tt.Feed(Numbered(1, 50));
    EXPECT_EQ(tt.t.history.Size(), 0);
    EXPECT_EQ(tt.Text(23), "row 50");
    const ScrollbackText text(tt.t);
    EXPECT_EQ(text.EndRow() - text.FirstRow(), kScreenRows);
}

TEST(ScrollbackHistory, SurvivesResetClearingAndAFontChange) {
    TestTerminal tt;
    tt.Feed(Numbered(1, 63));
    ASSERT_EQ(tt.t.history.Size(), 40);
    FullReset(tt.t);
    Item7Click(tt.t, ClearCommand::TextLayer);
    RunKeyCommand(tt.t, KeyCommand::ClearText);
    ChooseFixedFont(tt.t, 12);
    EXPECT_EQ(tt.t.history.Size(), 40);
    EXPECT_EQ(HistoryLine(tt.t, 0), "row 1");
    EXPECT_EQ(HistoryLine(tt.t, 39), "row 40");
}

TEST(ScrollbackHistory, ScrollbackLinesSettingOutsideItsRangeGivesTheDefault) {
    struct Row {
        const char* name;
        std::variant<std::monostate, int32_t, std::string> stored;
        int lines;
    } rows[] = {
        {"missing", std::monostate{}, kDefaultScrollbackLines},
        {"zero", 0, 0},
        {"some", 500, 500},
        {"largest", 1000000, 1000000},
        {"above the largest", 1000001, kDefaultScrollbackLines},
        {"negative", -1, kDefaultScrollbackLines},
        {"not a number", std::string("many"), kDefaultScrollbackLines},
    };
    for (const Row& r : rows) {
        MemorySettings store;
        if (auto* n = std::get_if<int32_t>(&r.stored)) store.values["ScrollbackLines"] = *n;
        if (auto* s = std::get_if<std::string>(&r.stored)) store.values["ScrollbackLines"] = *s;
        EXPECT_EQ(ScrollbackLinesFromSettings(store), r.lines) << r.name;
    }
}

// The view's lines: history then screen, searched and copied across both.
TEST(ScrollbackText, NumbersHistoryThenScreenAndFindsAcrossThem) {
    TestTerminal tt;
    tt.Feed(Numbered(1, 53) + "last");
    const ScrollbackText text(tt.t);
    ASSERT_EQ(text.FirstRow(), 0);
    ASSERT_EQ(text.ScreenRow(), 30);
    EXPECT_EQ(LineText(text.Row(0)), "row 1");
    EXPECT_EQ(LineText(text.Row(29)), "row 30");  // the last row scrolled off
    EXPECT_EQ(LineText(text.Row(text.EndRow() - 1)), "last");

    struct Case {
        const char* name;
        const char* needle;
        ViewCell from;
        bool forward;
        std::optional<ViewCell> found;
    } cases[] = {
        {"forward from the top", "row 2", {0, 0}, true, ViewCell{1, 1}},
        {"ignores the case of letters", "ROW 2", {0, 0}, true, ViewCell{1, 1}},
        {"next after a match", "row 2", {1, 1}, true, ViewCell{1, 19}},
        {"into the screen's rows", "last", {1, 1}, true, ViewCell{1, 53}},
        {"wraps past the end", "row 1", {1, 53}, true, ViewCell{1, 0}},
        {"backward wraps past the start", "last", {1, 0}, false, ViewCell{1, 53}},
        {"backward to the one before", "row 2", {1, 19}, false, ViewCell{1, 1}},
        {"two on one line", "o", {2, 0}, true, ViewCell{2, 1}},
        {"nowhere", "nothing like it", {0, 0}, true, std::nullopt},
        {"empty", "", {0, 0}, true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FindText(text, c.needle, c.from, c.forward), c.found) << c.name;

    EXPECT_EQ(SelectedText(text, {1, 28}, {6, 30}, kCharsetOem), "row 29\nrow 30\nrow 31");
    EXPECT_EQ(SelectedText(text, {1, 52}, {80, 99}, kCharsetOem), "row 53\nlast");
}

// A sliced search over the history and the screen: no step reads more
// rows than its budget, and every step's answer is the one-go search's.
TEST(TextSearch, SteppedOnABudgetFindsWhatTheWholeSearchFinds) {
    TestTerminal tt;
    tt.t.history.SetCapacity(3000);
    tt.Feed(Numbered(1, 4000) + "the end");
    const ScrollbackText text(tt.t);
    struct Case {
        const char* needle;
        ViewCell from;
        bool forward;
    } cases[] = {
        {"row 3990", {1, text.FirstRow()}, true},    // near the end: most of the rows first
        {"row 2500", {1, text.EndRow() - 1}, true},  // found after the wrap
        {"ROW 1001", {1, text.FirstRow() + 5}, false},
        {"the end", {1, text.FirstRow() + 1500}, false},  // backward, wraps to the screen
        {"nowhere", {1, 2000}, true},
        {"nowhere", {1, 2000}, false},
    };
    for (const Case& c : cases) {
        const std::optional<ViewCell> whole = FindText(text, c.needle, c.from, c.forward);
        TextSearch search(text, c.needle, c.from, c.forward);
        int steps = 0;
        for (int64_t read = 0; !search.Done(); read = search.RowsRead()) {
            search.Step(100);
            EXPECT_LE(search.RowsRead() - read, 100) << c.needle;
            ++steps;
        }
        EXPECT_EQ(search.Found(), whole) << c.needle;
        EXPECT_GT(steps, 1) << c.needle;
        if (!whole) {
            EXPECT_GE(search.RowsRead(), text.EndRow() - text.FirstRow()) << c.needle;
        }
    }
    // The only match, from itself: found again once the search comes round.
    const ViewCell last{1, text.EndRow() - 1};
    EXPECT_EQ(FindText(text, "the end", last, true), last);
    EXPECT_EQ(FindText(text, "the end", last, false), last);
    EXPECT_FALSE(FindText(text, std::string(81, 'r'), {1, text.FirstRow()}, true).has_value());
}

// Rows arrive between the steps and push the oldest out of the ring: the
// search goes on over what stands, and finds a row that came meanwhile.
TEST(TextSearch, GoesOnOverRowsThatMoveBetweenSteps) {
    TestTerminal tt;
    tt.t.history.SetCapacity(500);
    tt.Feed(Numbered(1, 600));
    const ScrollbackText text(tt.t);
    TextSearch search(text, "late row", {1, text.FirstRow()}, true);
    search.Step(50);
    tt.Feed(Numbered(601, 1400) + "late row\r\n");
    while (!search.Step(50)) {
    }
    ASSERT_TRUE(search.Found().has_value());
    EXPECT_EQ(LineText(text.Row(search.Found()->row)), "late row");
}

}  // namespace
}  // namespace vex::test

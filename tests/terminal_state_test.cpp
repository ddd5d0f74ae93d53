// The state a terminal starts in, and the tick arithmetic every timer uses.
#include <gtest/gtest.h>

#include "base/terminal_state.h"
#include "seams/tick_source.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Pins the initial values of a default-built TerminalState, where link, screen, filter, input and
// log fields sit side by side in one record. Two more tests check tick arithmetic over the 32-bit
// wrap and, through the fixture, a cursor restore that has no saved position to return to.
TEST(TerminalState, InitialValues) {
    TerminalState s;
    struct Value {
        const char* name;
        long long actual, expected;
    };
    // A value of -1 marks what is not set yet, such as the saved cursor, the mouse cell or the
    // port handle. Zero would not do for ShownState, since 0 is the initial CommState.
    const Value values[] = {
        {"CommState", s.CommState.load(), 0}, {"CommHandle", s.CommHandle.load(), -1}, {"CommBaud", s.CommBaud, 0},
        {"BreakTimer", s.BreakTimer, -1},     {"RxHead", s.RxHead, 0},                {"RxTail", s.RxTail, 0},
        {"CurCol", s.CurCol, 1},              {"CurRow", s.CurRow, 1},                {"ScrollTop", s.ScrollTop, 1},
        {"ScrollBottom", s.ScrollBottom, 24}, {"CurFG", s.CurFG, 7},                  {"CurBG", s.CurBG, 0},
        {"DefaultFG", s.DefaultFG, 7},        {"DefaultBG", s.DefaultBG, 0},          {"CurStyle", s.CurStyle, 0},
        {"CurDim", s.CurDim, 0},              {"CurReverse", s.CurReverse, 0},        {"DimOption", s.DimOption, 0},
        {"SavedCol", s.SavedCol, -1},         {"SavedRow", s.SavedRow, -1},           {"SavedFG", s.SavedFG, -1},
        {"SavedBG", s.SavedBG, -1},           {"EscActive", s.EscActive, 0},          {"EscBuf", s.EscBuf.len, 0},
        {"GfxActive", s.GfxActive, 0},        {"GfxSkipLF", s.GfxSkipLF, 0},          {"MouseReport", s.MouseReport, 0},
        {"MouseMode", s.MouseMode, 0},        {"MouseCol", s.MouseCol, -1},           {"MouseRow", s.MouseRow, -1},
        {"PastePos", s.Paste.PastePos, 0},    {"LogActive", s.LogActive, 0},          {"ShownState", s.ShownState, -1},
        {"TraceCount", s.TraceCount, 0},      {"CursorTouched", s.CursorTouched, 0},  {"LastChar", s.LastChar, 0},
        {"TxQueue", s.TxQueue.Size(), 0},     {"TxStallTick", s.TxStallTick, 0},      {"LogBatch", s.LogBatch, 0},
        {"PasteLen", s.Paste.PasteLen, 0},    {"LastPasteChar", s.LastPasteChar, 0},
    };
    // A mismatch does not end the loop, so all differing fields are named in one run.
    for (const Value& v : values) EXPECT_EQ(v.actual, v.expected) << v.name;
    EXPECT_TRUE(s.CommErrorText.Empty());
    // The comparison string is built by length, because a literal of zero bytes would end at the
    // first one.
    EXPECT_EQ(s.ScreenText.Flat(), std::string(24 * 80, '\0'));
}

TEST(TerminalState, ElapsedCrossesTheWrap) {
    // Ten ticks remain before the counter wraps, so 25 more bring it to 15. The difference must
    // still come out as 25.
    ManualTickSource ticks(0xFFFFFFF6u);
    uint32_t before = ticks.GetTickCount();
    ticks.Advance(25);
    EXPECT_EQ(Elapsed(ticks, before), 25u);
    EXPECT_EQ(ticks.Now(), 15u);
}

TEST(TerminalState, RestoreBeforeAnySaveRestoresNothing) {
    TestTerminal tt;
    // Sets colour 1 and moves to row 4, column 6 before ESC 8, so a restore that wrongly applied
    // the -1 markers or the defaults would show in the checks. The 8 stands in its own literal to
    // keep it out of the hex escape.
    tt.Feed("\x1b[31m\x1b[4;6H\x1b" "8");
    EXPECT_EQ(tt.t.st.CurCol, 6);
    EXPECT_EQ(tt.t.st.CurRow, 4);
    EXPECT_EQ(tt.t.st.CurFG, 1);
}

}  // namespace
}  // namespace vex::test

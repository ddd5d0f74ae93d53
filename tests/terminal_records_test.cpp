// The state a terminal starts in, and the tick arithmetic every timer uses.
#include <gtest/gtest.h>

#include "base/terminal_types.h"
#include "model/terminal.h"
#include "seams/tick_source.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Compares a default-built Terminal with its expected starting values field by field, then checks
// that ResetRecords brings a used terminal back to them. Two more cases cover tick subtraction
// across the 32-bit wrap and a cursor restore with no save before it. The first case needs a bare
// Terminal, since the fixture's BringUp has already put blanks in the grid, while the reset and
// restore cases run on the fixture.
TEST(TerminalRecords, InitialValues) {
    Terminal t;
    const LinkState& l = t.link;
    const ScreenState& s = t.screen;
    // Both sides are widened to long long so that one loop can compare flags, enums, sizes and
    // signed fields, -1 included.
    struct Value {
        const char* name;
        long long actual, expected;
    };
    const Value values[] = {
        {"CommState", l.CommState.load(), 0},
        {"CommHandle", l.CommHandle.load(), -1},
        {"CommBaud", l.Baud(), 0},
        {"BreakTimer", l.BreakTimer, -1},
        {"TxQueue", l.TxQueue.Size(), 0},
        {"TxStallTick", l.TxStallTick, 0},
        {"Mode", static_cast<int>(l.Mode), static_cast<int>(LinkMode::Port)},
        {"ring fill", t.rx.Fill(), 0},
        {"ring position", t.rx.TakePosition(), 0},
        {"CurCol", s.CurCol, 1},
        {"CurRow", s.CurRow, 1},
        {"ScrollTop", s.ScrollTop, 1},
        {"ScrollBottom", s.ScrollBottom, 24},
        {"CurFG", s.CurFG, 7},
        {"CurBG", s.CurBG, 0},
        {"DefaultFG", s.DefaultFG, 7},
        {"DefaultBG", s.DefaultBG, 0},
        {"CurStyle", s.CurStyle, 0},
        {"CurDim", s.CurDim, 0},
        {"CurReverse", s.CurReverse, 0},
        {"DimOption", s.DimOption, 0},
        {"SavedCol", s.SavedCol, -1},
        {"SavedRow", s.SavedRow, -1},
        {"SavedFG", s.SavedFG, -1},
        {"SavedBG", s.SavedBG, -1},
        {"CursorTouched", s.CursorTouched(), 0},
        {"LastChar", s.LastChar, 0},
        {"EscActive", t.escFilter.EscActive, 0},
        {"EscBuf", t.escFilter.EscBuf.len, 0},
        {"GfxActive", t.gfxFilter.GfxActive, 0},
        {"GfxSkipLF", t.gfxFilter.GfxSkipLF, 0},
        {"MouseReport", t.input.MouseReport, 0},
        {"MouseMode", t.input.MouseMode, 0},
        {"MouseCol", t.input.MouseCol, -1},
        {"MouseRow", t.input.MouseRow, -1},
        {"PastePos", t.paste.PastePos, 0},
        {"PasteLen", t.paste.PasteLen, 0},
        {"LastPasteChar", t.paste.LastPasteChar, 0},
        {"LogActive", t.log.LogActive, 0},
        {"LogBatch", t.log.LogBatch, 0},
        {"LogTimestamps", t.log.LogTimestamps, 0},
        // Off by default: a terminal without choices behaves as it always has.
        {"LocalEcho", t.discipline.LocalEcho, 0},
        {"EnterSends", static_cast<int>(t.discipline.Enter), static_cast<int>(EnterSends::Cr)},
        {"LoneLfReturns", t.discipline.In.LoneLfReturns, 0},
        {"LoneCrFeeds", t.discipline.In.LoneCrFeeds, 0},
        {"ShownState", t.display.ShownState, -1},
        {"TraceCount", t.display.TraceCount, 0},
    };
    // EXPECT rather than ASSERT, so one run names each field that differs instead of stopping at
    // the first.
    for (const Value& v : values) EXPECT_EQ(v.actual, v.expected) << v.name;
    EXPECT_TRUE(l.CommErrorText.Empty());
    // The grid starts as 1,920 zero bytes, not spaces; only a later clear writes blanks.
    EXPECT_EQ(s.ScreenText.Flat(), std::string(24 * 80, '\0'));
}

// A reset rebuilds every record: nothing set before survives it but what
// the reset carries over on purpose (the font's name).
TEST(TerminalRecords, ResetRecordsForgetsEveryField) {
    TestTerminal tt;
    Terminal& t = tt.t;
    t.link.Attach();
    // The values set from here to TraceCount all differ from the starting ones, so a field the
    // reset missed would show in the checks below.
    t.link.BreakTimer = 3;
    t.rx.Put('x');
    t.screen.CurCol = 9;
    t.screen.SavedCol = 4;
    t.escFilter.EscActive = true;
    t.gfxFilter.GfxSkipLF = true;
    t.input.MouseMode = 2;
    t.paste.PastePos = 5;
    t.log.LogActive = true;
    t.display.TraceCount = 8;
    t.ResetRecords();
    EXPECT_EQ(t.link.Mode, LinkMode::Port);
    EXPECT_EQ(t.link.CommState.load(), kOffline);
    EXPECT_EQ(t.link.BreakTimer, -1);
    EXPECT_TRUE(t.rx.Empty());
    EXPECT_EQ(t.screen.CurCol, 1);
    EXPECT_EQ(t.screen.SavedCol, -1);
    EXPECT_FALSE(t.escFilter.EscActive);
    EXPECT_FALSE(t.gfxFilter.GfxSkipLF);
    EXPECT_EQ(t.input.MouseMode, 0);
    EXPECT_EQ(t.paste.PastePos, 0);
    EXPECT_FALSE(t.log.LogActive);
    EXPECT_EQ(t.display.TraceCount, 0);
}

TEST(TerminalRecords, ElapsedCrossesTheWrap) {
    // Starts 10 ticks before the 32-bit counter wraps: advancing 25 uses 10 to reach 0 and ends at
    // 15. Unsigned subtraction, 15 - 0xFFFFFFF6, still gives 25.
    ManualTickSource ticks(0xFFFFFFF6u);
    uint32_t before = ticks.GetTickCount();
    ticks.Advance(25);
    EXPECT_EQ(Elapsed(ticks, before), 25u);
    EXPECT_EQ(ticks.Now(), 15u);
}

TEST(TerminalRecords, RestoreBeforeAnySaveRestoresNothing) {
    TestTerminal tt;
    // Sets red and moves to row 4, column 6, then sends ESC 8. The literal is split because \x1b8
    // would be read as one hex escape. With nothing saved, position and colour must stay rather
    // than go to the home position or the default pen.
    tt.Feed(
        "\x1b[31m\x1b[4;6H\x1b"
        "8");
    EXPECT_EQ(tt.t.screen.CurCol, 6);
    EXPECT_EQ(tt.t.screen.CurRow, 4);
    EXPECT_EQ(tt.t.screen.CurFG, 1);
}

}  // namespace
}  // namespace vex::test

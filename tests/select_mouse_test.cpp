// The select-and-copy view's text and the mouse reports.
#include <gtest/gtest.h>

#include "input/mouse_report.h"
#include "session/commands/mouse.h"
#include "terminal_fixture.h"
#include "texttools/select_text.h"

namespace vex::test {
namespace {

TEST(SelectView, LinesAreTheScreenRows) {
    TestTerminal tt;
    tt.Feed("\x1b[3;1Habc   \x1b[5;1H\xb3\x07x\tz\x1b[24;80HQ");
    const ViewLines lines = SelectViewLines(tt.t.screen.ScreenText);
    EXPECT_EQ(lines[2], "abc");
    EXPECT_EQ(lines[4], "\xb3x      z");
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[23], std::string(79, ' ') + "Q");
    const std::string text = SelectViewText(lines);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
    EXPECT_NE(text.back(), '\n');
    // A blank screen: 24 empty lines.
    TestTerminal blank;
    std::string blankText;
    for (int i = 0; i < 23; ++i) blankText += "\r\n";
    EXPECT_EQ(SelectViewText(SelectViewLines(blank.t.screen.ScreenText)), blankText);
}

TEST(SelectView, SelectionIsCopiedAsTheGlyphsShown) {
    TestTerminal tt;
    tt.Feed("hello world\r\n\xc9\xcd\xbb  x\r\nlast");
    const ViewLines lines = SelectViewLines(tt.t.screen.ScreenText);
    EXPECT_EQ(SelectedText(lines, {7, 1}, {11, 1}, kCharsetOem), "world");
    // Backwards, across rows, past the end of a line.
    EXPECT_EQ(SelectedText(lines, {2, 3}, {7, 1}, kCharsetOem), "world\n\u2554\u2550\u2557  x\nla");
    EXPECT_EQ(SelectedText(lines, {1, 2}, {3, 2}, kCharsetAnsi), "\u00c9\u00cd\u00bb");
}

TEST(MouseReports, BytesForEachMode) {
    struct Row {
        int mode, col, row;
        std::string bytes;
    } rows[] = {
        {0, 1, 1, "\x1b[M !!"},        {0, 80, 24, "\x1b[M p8"},    {1, 1, 1, "\x1b[<0;1;1M"},
        {1, 80, 24, "\x1b[<0;80;24M"}, {2, 12, 5, "\x1b[32;12;5M"}, {3, 1, 1, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(MouseReportBytes(r.mode, r.col, r.row), r.bytes) << r.mode;
    EXPECT_EQ(CellAt(0, 0, 8, 12).col, 1);
    EXPECT_EQ(CellAt(639.9, 287.9, 8, 12).col, 80);
    EXPECT_EQ(CellAt(639.9, 287.9, 8, 12).row, 24);
    EXPECT_EQ(CellAt(5, -2, 8, 12).row, 0);  // the gap above the screen
    EXPECT_EQ(CellAt(-9, 5, 8, 12).col, 0);
}

TEST(MouseReports, SentOnlyWhenAskedForOnlineAndIdle) {
    TestTerminal tt;
    tt.GoOnline();
    tt.Feed("\x1b[?9h\x1b[?1006h");
    ASSERT_TRUE(tt.t.input.MouseReport);
    FormMouseDown(tt.t, true, 0, 0, false);
    EXPECT_EQ(tt.device.sent, "\x1b[<0;1;1M");
    // The gap row: the cell is kept, nothing sent.
    tt.device.sent.clear();
    FormMouseDown(tt.t, true, 10, -1, false);
    EXPECT_EQ(tt.t.input.MouseRow, 0);
    EXPECT_EQ(tt.device.sent, "");
    // On the cursor block: the cursor's own cell, column 80 at 81.
    tt.Feed("\x1b[3;80Hx");
    ASSERT_EQ(tt.t.screen.CurCol, 81);
    tt.device.sent.clear();
    FormMouseDown(tt.t, true, 0, 0, true);
    EXPECT_EQ(tt.device.sent, "\x1b[<0;80;3M");
    // Right button, a paste, offline, reports off: nothing, the cell kept.
    tt.device.sent.clear();
    tt.t.input.MouseCol = tt.t.input.MouseRow = 7;
    FormMouseDown(tt.t, false, 100, 100, false);
    tt.t.paste.PastePos = 1;
    FormMouseDown(tt.t, true, 100, 100, false);
    tt.t.paste.PastePos = 0;
    tt.t.input.MouseReport = false;
    FormMouseDown(tt.t, true, 100, 100, false);
    EXPECT_EQ(tt.device.sent, "");
    EXPECT_EQ(tt.t.input.MouseCol, 7);
    FormMouseMove(tt.t.input, tt.t.screen, tt.t.cell, 100, 100, false);
    EXPECT_EQ(tt.t.input.MouseCol, 13);
    EXPECT_EQ(tt.t.input.MouseRow, 9);
    // The wheel: online whatever the reports, one sequence per event.
    FormMouseWheel(tt.t, 120);
    FormMouseWheel(tt.t, -360);
    FormMouseWheel(tt.t, 0);
    EXPECT_EQ(tt.device.sent, "\x1b[A\x1b[B");
    tt.t.link.CommState = kOffline;
    FormMouseWheel(tt.t, 120);
    EXPECT_EQ(tt.device.sent, "\x1b[A\x1b[B");
}

}  // namespace
}  // namespace vex::test

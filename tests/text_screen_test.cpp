// The text screen: wrap, tabs, scrolling within the region, erase, colours in
// pixels, and the two cell modes.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Feeds text and control sequences through the fixture, or calls ClearArea, ScrollArea and GotoXY
// directly, then reads back the cursor, the row text and single pixels. Colour turns a palette
// index into the value Pixel returns, so the two can be compared. Columns and rows count from 1
// but pixels from 0, so with 8 x 12 cells the cell at column c, row r starts at x = (c - 1) * 8, y
// = (r - 1) * 12. The fake font inks pixels by character code, which is why the tests pick certain
// letters and points.
uint32_t Colour(int index) { return kPalette[index].Argb(); }

TEST(TextScreen, PendingWrapAndCarriageReturn) {
    TestTerminal tt;
    // Filling the last column leaves CurCol at 81 on the same row: the wrap is only pending, and
    // the next printable character carries it out.
    tt.Feed(std::string(80, 'a'));
    EXPECT_EQ(tt.t.screen.CurCol, 81);
    EXPECT_EQ(tt.t.screen.CurRow, 1);
    // The carriage return drops the pending wrap, so b overwrites column 1 of row 1 instead of
    // starting row 2.
    tt.Feed("\rb");
    EXPECT_EQ(tt.Row(1), "b" + std::string(79, 'a'));
    EXPECT_EQ(tt.t.screen.CurRow, 1);
    tt.Feed("\r" + std::string(79, 'c') + "d");
    EXPECT_EQ(tt.t.screen.CurCol, 81);
    tt.Feed("e");
    EXPECT_EQ(tt.Text(2), "e");
    EXPECT_EQ(tt.t.screen.CurCol, 2);
}

TEST(TextScreen, BackspaceStopsAtColumnOneAndLeavesPendingWrap) {
    TestTerminal tt;
    tt.Feed("\b");
    EXPECT_EQ(tt.t.screen.CurCol, 1);
    // From the pending position 81 a backspace goes to 80, the column just written, and erases
    // nothing.
    tt.Feed(std::string(80, 'a') + "\b");
    EXPECT_EQ(tt.t.screen.CurCol, 80);
    EXPECT_EQ(tt.Row(1), std::string(80, 'a'));
}

TEST(TextScreen, Tabs) {
    struct Tab {
        int from, to, spaces;
    };
    // Stops lie 8 columns apart at 1, 9, 17 and so on: from 8 the next is 9, one blank away. The
    // last is 81, the pending wrap, so a tab from 73 writes eight blanks and stays on the row.
    const Tab tabs[] = {{1, 9, 8}, {8, 9, 1}, {9, 17, 8}, {73, 81, 8}, {80, 81, 1}};
    for (const Tab& c : tabs) {
        TestTerminal tt;
        // A row of x makes the blanks a tab writes visible. CurCol is then set by hand, since the
        // fill leaves it at 81.
        tt.Feed(std::string(80, 'x'));
        tt.t.screen.CurCol = c.from;
        tt.Feed("\t");
        EXPECT_EQ(tt.t.screen.CurCol, c.to) << "from " << c.from;
        EXPECT_EQ(tt.Row(1).substr(c.from - 1, c.spaces), std::string(c.spaces, ' '));
        // A tab that reaches the last column has no cell after it to check.
        if (c.from + c.spaces <= 80) {
            EXPECT_EQ(tt.Row(1)[c.from + c.spaces - 1], 'x');
        }
    }
}

TEST(TextScreen, TabAtPendingWrapOnBottomRowScrolls) {
    TestTerminal tt;
    // Row 24 is full with its wrap pending. The tab first wraps, which scrolls the screen by one
    // row, and then moves from column 1 to 9 on the new bottom row; "top" is pushed off.
    tt.Feed("top\x1b[24;1H" + std::string(80, 'z'));
    tt.Feed("\t");
    EXPECT_EQ(tt.Text(24), "");
    EXPECT_EQ(tt.Row(23), std::string(80, 'z'));
    EXPECT_EQ(tt.Text(1), "");
    EXPECT_EQ(tt.t.screen.CurCol, 9);
    EXPECT_EQ(tt.t.screen.CurRow, 24);
}

TEST(TextScreen, LineFeedScrollsOnlyOnRegionBottom) {
    TestTerminal tt;
    for (int r = 1; r <= 24; ++r) tt.Feed("\x1b[" + std::to_string(r) + "H" + "r" + std::to_string(r));
    // With the cursor on the region's last row, the line feed moves rows 6 to 10 up by one, drops
    // r5 and blanks row 10. Rows 4 and 11 stay.
    tt.Feed("\x1b[5;10r\x1b[10;1H\n");
    EXPECT_EQ(tt.t.screen.CurRow, 10);
    EXPECT_EQ(tt.Text(4), "r4");
    EXPECT_EQ(tt.Text(5), "r6");
    EXPECT_EQ(tt.Text(9), "r10");
    EXPECT_EQ(tt.Text(10), "");
    EXPECT_EQ(tt.Text(11), "r11");
    tt.Feed("\x1b[20;1H\n");
    EXPECT_EQ(tt.t.screen.CurRow, 21);
    // Row 24 lies below the region, so at the screen's edge the line feed neither scrolls nor
    // moves the cursor.
    tt.Feed("\x1b[24;1H\n");
    EXPECT_EQ(tt.t.screen.CurRow, 24);
    EXPECT_EQ(tt.Text(24), "r24");
}

TEST(TextScreen, FullScreenScrollMovesPixelsAndTextTogether) {
    TestTerminal tt;
    tt.Feed("\x1b[44m");  // the blank row takes the background base colour
    tt.Feed("\x1b[2;1HA\x1b[24;1H\n");
    EXPECT_EQ(tt.Text(1), "A");
    // 'A' (65) is odd: its left column is inked in bright white on blue.
    EXPECT_EQ(tt.Pixel(0, 5), Colour(15));
    // Pixel row 11 is still inside A's cell and shows its blue background. Row 2 now holds the old
    // row 3, cleared before blue was chosen and so black; the row brought in starts at y 276 and
    // is blue.
    EXPECT_EQ(tt.Pixel(7, 11), Colour(4));
    EXPECT_EQ(tt.Pixel(0, 12 + 5), Colour(0));
    EXPECT_EQ(tt.Pixel(3, 23 * 12 + 3), Colour(4));
    EXPECT_EQ(tt.Text(24), "");
}

TEST(TextScreen, ClearAreaCornersAndClipping) {
    TestTerminal tt;
    for (int r = 1; r <= 6; ++r) tt.Feed("\x1b[" + std::to_string(r) + "H" + std::string(80, 'q'));
    // The corners come in reverse order and still clear rows 1 to 3 in full.
    ClearArea(tt.t.screen, tt.t.text, 80, 3, 1, 1);
    EXPECT_EQ(tt.Text(1), "");
    EXPECT_EQ(tt.Text(3), "");
    EXPECT_EQ(tt.Text(4), std::string(80, 'q'));
    // Column 81 is clipped to 80, so only the last cell of row 5 is cleared and 79 letters stay.
    ClearArea(tt.t.screen, tt.t.text, 81, 5, 80, 5);
    EXPECT_EQ(tt.Text(5), std::string(79, 'q'));
    EXPECT_EQ(tt.Text(6), std::string(80, 'q'));
    ClearArea(tt.t.screen, tt.t.text, -5, 30, -1, 40);  // wholly outside: nothing
    EXPECT_EQ(tt.Text(6), std::string(80, 'q'));
}

TEST(TextScreen, ScrollAreaRejectsOtherDirections) {
    TestTerminal tt;
    tt.Feed("keep");
    // A direction other than +1 or -1 reports through the message box and leaves the text alone.
    ScrollArea(tt.t, 1, 1, 80, 24, 2);
    ASSERT_EQ(tt.messages.texts.size(), 1u);
    EXPECT_EQ(tt.messages.texts[0], "invalid scroll value (+1,-1 required)");
    EXPECT_EQ(tt.Text(1), "keep");
}

TEST(TextScreen, ScrollDownAndPartialBand) {
    TestTerminal tt;
    for (int r = 1; r <= 4; ++r) tt.Feed("\x1b[" + std::to_string(r) + "H" + std::string(10, char('0' + r)));
    // Direction -1 moves rows down: row 1 becomes blank, 1 and 2 move to rows 2 and 3, and the old
    // row 3 is lost. Row 4 is outside the band.
    ScrollArea(tt.t, 1, 1, 80, 3, -1);
    EXPECT_EQ(tt.Text(1), "");
    EXPECT_EQ(tt.Text(2), std::string(10, '1'));
    EXPECT_EQ(tt.Text(3), std::string(10, '2'));
    EXPECT_EQ(tt.Text(4), std::string(10, '4'));
    // Only columns 3 to 5 of rows 2 to 4 move up. Row 2 held ones and takes three twos from row 3,
    // giving 1122211111; row 4 is blanked in those columns.
    ScrollArea(tt.t, 3, 2, 5, 4, +1);  // a narrower band keeps the columns outside
    EXPECT_EQ(tt.Text(2), "11222" + std::string(5, '1'));
    EXPECT_EQ(tt.Text(4), "44   44444");
    ScrollArea(tt.t, 1, 7, 80, 7, +1);  // one row: just blanked
    EXPECT_EQ(tt.Text(7), "");
}

// A scroll moves each cell's character and look as one: whatever the band,
// every cell holds the pair that stood where it came from, the cells outside
// keep theirs, and the row brought in is erased in the pen's background.
TEST(TextScreen, ScrollMovesEachLookWithItsCharacter) {
    struct Band {
        int x1, y1, x2, y2, dir;
    };
    for (const Band& b : {Band{1, 1, 80, 24, +1}, Band{1, 5, 80, 12, -1}, Band{3, 2, 5, 4, +1},
                          Band{10, 20, 70, 24, -1}, Band{1, 7, 80, 7, +1}}) {
        TestTerminal tt;
        std::string screen;
        // Going down one row shifts the character by 7 and the background by 1, so a cell taken
        // from a neighbouring row, or a look parted from its character, cannot match by chance.
        for (int r = 1; r <= kScreenRows; ++r) {
            screen += "\x1b[" + std::to_string(r) + ";1H";
            for (int c = 1; c <= kScreenCols; ++c)
                screen += "\x1b[3" + std::to_string((r + c) % 8) + ";4" + std::to_string(r % 8) + "m" +
                          char('!' + (r * 7 + c) % 90);
        }
        // The pen is set to background 2 last, and the row brought in is expected in that colour.
        tt.Feed(screen + "\x1b[42m");
        const ScreenTextGrid& cells = tt.t.screen.ScreenText;
        auto pair = [&](int c, int r) { return std::pair{cells.At(c, r), cells.Look(c, r)}; };
        // A copy is needed because cells refers to the live grid, which the scroll changes. The
        // extra row and column let the 1-based positions index it directly.
        std::array<std::array<std::pair<uint8_t, CellAttr>, kScreenCols + 1>, kScreenRows + 1> before{};
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenCols; ++c) before[r][c] = pair(c, r);
        ScrollArea(tt.t, b.x1, b.y1, b.x2, b.y2, b.dir);
        const int blank = b.dir > 0 ? b.y2 : b.y1;
        for (int r = 1; r <= kScreenRows; ++r) {
            for (int c = 1; c <= kScreenCols; ++c) {
                const bool inBand = r >= b.y1 && r <= b.y2 && c >= b.x1 && c <= b.x2;
                // Testing for the blank row first keeps r + dir inside the band. For rows 2 to 4
                // with dir +1, row 2 expects old row 3, row 3 old row 4, and row 4 the fill.
                const auto expected = !inBand      ? before[r][c]
                                      : r == blank ? std::pair{uint8_t{' '}, MakeFillAttr(2)}
                                                   : before[r + b.dir][c];
                ASSERT_EQ(pair(c, r), expected) << "band " << b.x1 << "," << b.y1 << "-" << b.x2 << "," << b.y2
                                                << " dir " << b.dir << " at col " << c << " row " << r;
            }
        }
    }
}

TEST(TextScreen, GotoXYClampsAndAlwaysTouches) {
    TestTerminal tt;
    GotoXY(tt.t.screen, 0, 99);
    EXPECT_EQ(tt.t.screen.CurCol, 1);
    EXPECT_EQ(tt.t.screen.CurRow, 24);
    tt.t.screen.CursorPlaced();
    // -1 keeps the current coordinate rather than clamping to 1: the row stays 24. The cursor
    // counts as touched even though it did not move.
    GotoXY(tt.t.screen, -1, -1);
    EXPECT_EQ(tt.t.screen.CurCol, 1);
    EXPECT_EQ(tt.t.screen.CurRow, 24);
    EXPECT_TRUE(tt.t.screen.CursorTouched());
}

TEST(TextScreen, ColourSelection) {
    struct Colours {
        int dimOption;
        const char* sgr;
        int font, brush, erase;
    };
    // Option 0 brightens the foreground by 8, 2 to 10, unless the text is dim. Option 1 ignores
    // dim. Option 2 also brightens a coloured background, 4 to 12, but not black. Reverse swaps
    // font and brush after brightening, while erasing keeps the plain, unswapped background.
    const Colours rows[] = {
        {0, "\x1b[2;32m", 2, 0, 0},    {0, "\x1b[32m", 10, 0, 0},    {1, "\x1b[2;32m", 10, 0, 0},
        {2, "\x1b[33;44m", 11, 12, 4}, {2, "\x1b[33;40m", 11, 0, 0}, {0, "\x1b[7m", 0, 15, 0},
        {0, "\x1b[7;31;42m", 2, 9, 2},
    };
    for (const Colours& c : rows) {
        TestTerminal tt;
        tt.t.screen.DimOption = c.dimOption;
        tt.Feed(std::string(c.sgr) + "A\x1b[K");
        // The three points are A's inked left column, an uninked spot in the same cell, and the
        // next cell, which only the erase to the end of the line has painted.
        EXPECT_EQ(tt.Pixel(0, 6), Colour(c.font)) << c.sgr << " dim option " << c.dimOption;
        EXPECT_EQ(tt.Pixel(6, 6), Colour(c.brush)) << c.sgr;
        EXPECT_EQ(tt.Pixel(8 + 6, 6), Colour(c.erase)) << c.sgr;
    }
}

TEST(TextScreen, BoldAndUnderlineReachTheGlyph) {
    TestTerminal tt;
    // Spaces are used so that ink in the two bottom pixel rows can come only from the style; the 0
    // in the second sequence drops bold before underline starts.
    tt.Feed("\x1b[1m \x1b[0;4m ");
    EXPECT_EQ(tt.Pixel(3, 11), Colour(15));  // bold fake inks the bottom row
    EXPECT_EQ(tt.Pixel(3, 10), Colour(0));
    EXPECT_EQ(tt.Pixel(8 + 3, 10), Colour(15));  // underline the row above it
    EXPECT_EQ(tt.Pixel(8 + 3, 11), Colour(0));
}

TEST(TextScreen, ControlsOnlyChangeLastChar) {
    TestTerminal tt;
    // The log is opened first, so an empty log afterwards shows that these controls are not
    // written, rather than that logging was off.
    tt.t.log.LogActive = true;
    tt.Feed("\x07\x01\x0b\x0c\x1f");
    EXPECT_EQ(tt.t.screen.LastChar, 0x1f);
    EXPECT_FALSE(tt.t.screen.CursorTouched());
    EXPECT_EQ(tt.log.bytes, "");
    EXPECT_EQ(tt.Text(1), "");
    ASSERT_EQ(tt.beeper.tones.size(), 1u);
    EXPECT_EQ(tt.beeper.tones[0].frequencyHz, 440);
    EXPECT_EQ(tt.beeper.tones[0].durationMs, 250);
    tt.Feed("a\r\n\t\b");
    EXPECT_EQ(tt.log.bytes, "a\r\n\t\b");
    EXPECT_TRUE(tt.t.screen.CursorTouched());
}

TEST(TextScreen, FailedLogWriteClosesTheLog) {
    TestTerminal tt;
    tt.t.log.LogActive = true;
    tt.log.failNext = true;
    // The failed write closes the log, but both characters must still reach the screen.
    tt.Feed("ab");
    EXPECT_FALSE(tt.t.log.LogActive);
    EXPECT_TRUE(tt.log.closed);
    EXPECT_EQ(tt.Text(1), "ab");
}

// Manual cells: a narrow glyph is centred, the odd pixel going right; a wide
// one overhangs its neighbours and the picture follows drawing order.
TEST(TextScreen, ManualCellCentresNarrowGlyph) {
    TestTerminal tt(5, 12, false);
    tt.UseCellWidth(8);
    ASSERT_TRUE(tt.t.text.Deferred());
    tt.Feed(
        "\x1b[44m"
        "E");  // 'E' = 69: odd, left column inked; 69 % 6 = 3 top pixels
    // (8 - 5) / 2 = 1: the glyph starts at x 1.
    EXPECT_EQ(tt.Pixel(0, 5), Colour(4));
    EXPECT_EQ(tt.Pixel(1, 5), Colour(15));
    // The three top pixels cover x 1 to 3, so x 4 already shows the blue background.
    EXPECT_EQ(tt.Pixel(3, 0), Colour(15));
    EXPECT_EQ(tt.Pixel(4, 0), Colour(4));
    EXPECT_EQ(tt.Pixel(7, 5), Colour(4));
}

TEST(TextScreen, ManualCellOverhangFollowsDrawingOrder) {
    TestTerminal tt(12, 12, false);
    tt.UseCellWidth(8);
    ASSERT_FALSE(tt.t.text.Deferred());
    // A 12-pixel glyph in an 8-pixel cell starts 2 pixels left of its cell.
    tt.Feed(
        "\x1b[2;1H"
        "\x1b[41m"
        "\x1b[2;2HA");
    EXPECT_EQ(tt.Pixel(8 - 2, 12 + 5), Colour(15));  // its left column lies in cell 1
    // The glyph covers x 6 to 17, and 17 is the second pixel of cell 3. It is red because the
    // glyph's own background is painted with it.
    EXPECT_EQ(tt.Pixel(8 + 9, 12 + 5), Colour(1));   // its extent reaches into cell 3
    tt.Feed(
        "\x1b[42m"
        "\x1b[2;1H"
        " ");  // cell 1 drawn later covers the overhang
    EXPECT_EQ(tt.Pixel(6, 12 + 5), Colour(2));
    EXPECT_EQ(tt.Text(2), " A");
    // Erasing the line must also clear the part that reaches into cell 3, not just the cell that
    // holds the A.
    tt.Feed("\x1b[2;1H\x1b[2K");
    EXPECT_EQ(tt.Pixel(8 + 9, 12 + 5), Colour(2));
}

TEST(TextScreen, ImmediateModeScrollMatchesText) {
    TestTerminal tt(12, 12, false);
    tt.UseCellWidth(8);
    tt.Feed("\x1b[2;2HA\x1b[24;1H\n");
    EXPECT_EQ(tt.Text(1), " A");
    // The overhanging left column at x 6 has to move up with the row, leaving black where it
    // stood.
    EXPECT_EQ(tt.Pixel(6, 5), Colour(15));
    EXPECT_EQ(tt.Pixel(6, 12 + 5), Colour(0));
}

}  // namespace
}  // namespace vex::test

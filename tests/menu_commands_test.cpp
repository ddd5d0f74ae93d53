// The context menu's decisions and the font, colour, dim and clear commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fonts/terminal_font.h"
#include "session/commands/menu_commands.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Drives menu functions directly on a TestTerminal, with no window: a test puts the terminal in
// some state by setting fields or feeding bytes, calls the function, then reads back the layers,
// the cursor, the stored settings or the bytes sent to the device. PopupMenu1Popup returns its
// entries by value, so a result describes the terminal only at the moment of the call and must be
// asked for again after a change. The font tests use it that way too, to see that a command's
// effect reaches the menu's check marks.
TEST(PopupMenu1Popup, EntriesFollowTheState) {
    TestTerminal tt;
    MenuEntries m = PopupMenu1Popup(tt.t, false);
    EXPECT_TRUE(m.connect);
    EXPECT_FALSE(m.disconnect);
    EXPECT_TRUE(m.logStart);
    EXPECT_FALSE(m.logStop);
    EXPECT_TRUE(m.paste);
    EXPECT_FALSE(m.cancelPaste);
    EXPECT_FALSE(m.manualFont);
    EXPECT_EQ(m.colourCheck, 6);
    EXPECT_EQ(m.dimCheck, 0);
    EXPECT_TRUE(PopupMenu1Popup(tt.t, true).manualFont);

    // Three independent states change at once, and each swaps its own pair of entries. While the
    // link is still verifying, disconnect already replaces connect but stays disabled until
    // kOnline.
    tt.t.link.CommState = kVerifying;
    tt.t.log.LogActive = true;
    tt.t.paste.PastePos = 3;
    m = PopupMenu1Popup(tt.t, false);
    EXPECT_FALSE(m.connect);
    EXPECT_TRUE(m.disconnect);
    EXPECT_FALSE(m.disconnectEnabled);
    EXPECT_TRUE(m.logStop);
    EXPECT_FALSE(m.logStart);
    EXPECT_TRUE(m.cancelPaste);
    EXPECT_FALSE(m.paste);
    tt.t.link.CommState = kOnline;
    EXPECT_TRUE(PopupMenu1Popup(tt.t, false).disconnectEnabled);

    // DTR, RTS and the reset only where the line has modem lines to drive.
    EXPECT_FALSE(PopupMenu1Popup(tt.t, false).lineControl);
    tt.t.link.Line.Modem.Known = true;
    EXPECT_TRUE(PopupMenu1Popup(tt.t, false).lineControl);

    // The file transfers: online, and not while one runs; lrzsz looked up
    // in PATH each time the menu opens.
    EXPECT_FALSE(m.fileTransfer);
    // The check above reads m, taken while the link was verifying; this call sees the same
    // terminal online.
    EXPECT_TRUE(PopupMenu1Popup(tt.t, false).fileTransfer);
    tt.t.link.TransferHold = true;
    EXPECT_FALSE(PopupMenu1Popup(tt.t, false).fileTransfer);
    tt.t.link.TransferHold = false;
    // Copied into a string because setenv may invalidate the pointer getenv returned. The check
    // after it needs lrzsz installed on the machine running the test.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    EXPECT_TRUE(PopupMenu1Popup(tt.t, false).lrzsz);
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(PopupMenu1Popup(tt.t, false).lrzsz);
    setenv("PATH", path.c_str(), 1);

    // A manual cell shows "manual" without Shift and checks no size.
    tt.UseCellWidth(10);
    m = PopupMenu1Popup(tt.t, false);
    EXPECT_TRUE(m.manualFont);
    EXPECT_EQ(m.fontCheck, -1);
}

TEST(FontCommands, FixedSizesRebuildBothLayers) {
    struct Row {
        int pt, w, h, check;
    } rows[] = {{12, 960, 384, 1}, {14, 800, 432, 2}, {9, 640, 288, 0}};
    TestTerminal tt;
    tt.GoOnline();
    // One terminal serves all rows, so each size replaces the previous row's, and text and a plot
    // are drawn again to have something to lose. At 80 columns the widths mean cells of 12, 10 and
    // 8 pixels: 14 pt is narrower than 12 pt.
    for (const Row& r : rows) {
        tt.Feed("text\x10PLOT 5,5\r");
        ChooseFixedFont(tt.t, r.pt);
        EXPECT_EQ(tt.t.text.Image().size(), QSize(r.w, r.h));
        EXPECT_EQ(tt.t.gfx.image.size(), QSize(r.w, r.h));
        EXPECT_EQ(tt.Text(1), "");
        EXPECT_EQ(tt.t.screen.CurCol, 1);
        EXPECT_EQ(PopupMenu1Popup(tt.t, false).fontCheck, r.check);
        EXPECT_EQ(std::get<int32_t>(tt.settings.values["FontSize"]), r.pt);
        EXPECT_EQ(std::get<std::string>(tt.settings.values["FontInfo"]), "auto");
        // Emptied so that only the reply to the size query is compared, "960, 384" and a CR for
        // the first row.
        tt.device.sent.clear();
        tt.Feed("\x10?\r");
        EXPECT_EQ(tt.device.sent, std::to_string(r.w) + ", " + std::to_string(r.h) + "\r");
    }
}

TEST(FontCommands, ManualAnswers) {
    struct Row {
        const char* answer;
        bool taken;
        bool fontChanges;
        int width;
        uint8_t charset;
    } rows[] = {
        {"10", true, true, 10, kCharsetAnsi},
        {" 10 ", true, true, 10, kCharsetAnsi},
        {"-10", true, true, 10, kCharsetOem},
        {"0", true, true, 8, kCharsetAnsi},
        {"-0", true, true, 8, kCharsetOem},
        {"32", true, true, 32, kCharsetAnsi},
        {"5", true, false, 8, 0},
        {"40", true, false, 8, 0},
        {"x", false, false, 8, 0},
        {"", false, false, 8, 0},
        {"1 0", false, false, 8, 0},
    };
    // The sign picks the charset, even on "-0", and the number picks the width. 0 loads a font at
    // width 8; 5 and 40 are accepted but keep the old font, so their charset column is not
    // checked.
    for (const Row& r : rows) {
        TestTerminal tt;
        tt.Feed("keep");
        auto before = tt.t.cell.Font;
        uint8_t asked = 99;
        const bool taken = ChooseManualFont(tt.t, kCharsetAnsi, r.answer, [&](uint8_t charset) {
            asked = charset;
            // The same font comes back whatever was answered, so the expected widths of 10 and 32
            // must come from the answer.
            return std::make_shared<FakeCellFont>(6, 14);
        });
        EXPECT_EQ(taken, r.taken) << r.answer;
        if (!r.taken) {
            EXPECT_EQ(tt.Text(1), "keep") << r.answer;
            EXPECT_TRUE(tt.settings.values.empty()) << r.answer;
            continue;
        }
        EXPECT_FALSE(tt.t.cell.AutoSize) << r.answer;
        EXPECT_EQ(tt.t.cell.Width, r.width) << r.answer;
        EXPECT_EQ(tt.t.cell.Font != before, r.fontChanges) << r.answer;
        if (r.fontChanges) {
            EXPECT_EQ(asked, r.charset) << r.answer;
        }
        EXPECT_EQ(tt.t.text.Image().width(), 80 * r.width) << r.answer;
        EXPECT_EQ(tt.Text(1), "") << r.answer;
        EXPECT_EQ(std::get<int32_t>(tt.settings.values["FontSize"]), -1) << r.answer;
    }
}

TEST(ColourCommands, DefaultColourAndDimMode) {
    TestTerminal tt;
    tt.Feed("\x1b[35m");
    ChooseDefaultColour(tt.t.screen, *tt.t.io.settings, 2);
    EXPECT_EQ(tt.t.screen.CurFG, 2);
    // Red is set first so that the reset has a colour to undo; it must return to the chosen 2.
    tt.Feed("\x1b[31m\x1b[0m");
    EXPECT_EQ(tt.t.screen.CurFG, 2);
    EXPECT_EQ(std::get<int32_t>(tt.settings.values["DefaultFG"]), 2);
    ChooseDefaultColour(tt.t.screen, *tt.t.io.settings, 0);
    EXPECT_EQ(tt.t.screen.DefaultFG, 2);
    ChooseDimOption(tt.t.screen, *tt.t.io.settings, 2);
    EXPECT_EQ(tt.t.screen.DimOption, 2);
    // An out-of-range choice changes neither the live option nor the stored one.
    ChooseDimOption(tt.t.screen, *tt.t.io.settings, 7);
    EXPECT_EQ(tt.t.screen.DimOption, 2);
    EXPECT_EQ(std::get<int32_t>(tt.settings.values["DimOption"]), 2);
}

TEST(Item7Click, ClearsOneThingEach) {
    TestTerminal tt;
    tt.GoOnline();
    tt.Feed("abc\x10PLOT 1,1\r");
    ASSERT_TRUE(tt.t.gfx.Visible);
    Item7Click(tt.t, ClearCommand::GfxLayer);
    EXPECT_FALSE(tt.t.gfx.Visible);
    EXPECT_EQ(tt.Text(1), "abc");
    Item7Click(tt.t, ClearCommand::TextLayer);
    EXPECT_EQ(tt.Text(1), "");
    // Clearing the text leaves the cursor after "abc", unlike a font change, which returns it to
    // column 1.
    EXPECT_EQ(tt.t.screen.CurCol, 4);
    // Receive only queues the bytes, where Feed would also have them processed, so the ring has
    // something to clear.
    tt.Receive("queued");
    Item7Click(tt.t, ClearCommand::RingBuffer);
    EXPECT_EQ(tt.t.rx.Fill(), 0u);
}

}  // namespace
}  // namespace vex::test

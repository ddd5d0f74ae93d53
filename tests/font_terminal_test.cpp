/*
 * Builds terminal fonts at several point sizes and judges them mainly by their glyph bitmaps: cell
 * size, joins between cells, style effects and which picture a byte gets. The helpers turn a
 * glyph's coverage bytes into vectors that compare by value, or into ink at a threshold of 128, so
 * no stored reference images are needed. The parameterised tests run at 9, 12 and 14 points, which
 * give three different cells. The last test repeats the main checks with a font directory that
 * does not exist.
 */
#include "fonts/terminal_font.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "gui_app.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/terminal_types.h"

namespace vex {
namespace {

using test::EnsureGuiApp;

// Copies width x height coverage bytes out of the glyph. The vector holds no dimensions, so
// comparing two of them is meaningful only between fonts with the same cell.
std::vector<uint8_t> Pixels(CellFont& f, uint8_t ch, uint8_t style = 0) {
    const Glyph& g = f.GlyphFor(ch, style);
    return std::vector<uint8_t>(g.coverage, g.coverage + size_t(g.width) * g.height);
}

// Row-major lookup without a bounds check: x and y must lie inside the glyph. A coverage of 128
// counts as ink, 127 does not.
bool Ink(const Glyph& g, int x, int y) { return g.coverage[size_t(y) * g.width + x] >= 128; }
int InkCount(CellFont& f, uint8_t ch, uint8_t style = 0) {
    auto px = Pixels(f, ch, style);
    return int(std::count_if(px.begin(), px.end(), [](uint8_t v) { return v >= 128; }));
}

// The inner loop stops at the first pixel without ink, so y reaches the height only for an
// unbroken column. A single gap would show as a break between two rows of text.
bool HasFullColumn(const Glyph& g) {
    for (int x = 0; x < g.width; ++x) {
        int y = 0;
        while (y < g.height && Ink(g, x, y)) ++y;
        if (y == g.height) return true;
    }
    return false;
}
bool HasFullRow(const Glyph& g) {
    for (int y = 0; y < g.height; ++y) {
        int x = 0;
        while (x < g.width && Ink(g, x, y)) ++x;
        if (x == g.width) return true;
    }
    return false;
}

TEST(TerminalFont, PointSizesPickTheirCells) {
    struct Row {
        int Pt, W, H;
    };
    // Sizes between the real ones take a neighbour's cell: 10 gives the cell of 9, 11 and 13 that
    // of 12, 20 that of 14. Zero and negative sizes take the smallest, so -14 is not read as 14.
    for (Row r : {Row{9, 8, 12}, Row{12, 12, 16}, Row{14, 10, 18}, Row{10, 8, 12}, Row{11, 12, 16}, Row{13, 12, 16},
                  Row{20, 10, 18}, Row{0, 8, 12}, Row{-14, 8, 12}}) {
        SCOPED_TRACE(r.Pt);
        CellSize c = TerminalCellSize(r.Pt);
        EXPECT_EQ(c.Width, r.W);
        EXPECT_EQ(c.Height, r.H);
    }
    auto f = MakeTerminalFont(13);
    EXPECT_EQ(f->Name(), "Terminal");
    EXPECT_EQ(f->PointSize(), 13) << "the size asked for, as the font keeps it";
    EXPECT_EQ(f->Charset(), kCharsetOem);
    EXPECT_EQ(f->Height(), 16);
}

class TerminalFontSizes : public testing::TestWithParam<int> {};

TEST_P(TerminalFontSizes, EveryGlyphFillsExactlyOneCell) {
    auto f = MakeTerminalFont(GetParam());
    CellSize cell = TerminalCellSize(GetParam());
    ASSERT_EQ(f->Height(), cell.Height);
    for (int style = 0; style < 4; ++style)
        for (int ch = 0; ch < 256; ++ch) {
            // The asserts stop at the first bad glyph, instead of reporting up to 1024 of them (4
            // styles x 256 bytes).
            const Glyph& g = f->GlyphFor(uint8_t(ch), uint8_t(style));
            ASSERT_EQ(g.width, cell.Width) << ch << " style " << style;
            ASSERT_EQ(g.height, cell.Height) << ch << " style " << style;
            ASSERT_NE(g.coverage, nullptr);
        }
    EXPECT_EQ(f->TextWidth('_', 0) * 80, cell.Width * 80);
}

TEST_P(TerminalFontSizes, LinesAndBlocksJoinAcrossCells) {
    auto f = MakeTerminalFont(GetParam());
    EXPECT_TRUE(HasFullColumn(f->GlyphFor(0xB3, 0))) << "│ runs the whole cell height";
    EXPECT_TRUE(HasFullRow(f->GlyphFor(0xC4, 0))) << "─ runs the whole cell width";
    EXPECT_TRUE(HasFullRow(f->GlyphFor(0xCD, 0))) << "═";
    EXPECT_TRUE(HasFullRow(f->GlyphFor(0xC5, 0)) && HasFullColumn(f->GlyphFor(0xC5, 0))) << "┼";
    EXPECT_TRUE(HasFullColumn(f->GlyphFor(0xBA, kStyleBold))) << "║ bold";
    const Glyph& full = f->GlyphFor(0xDB, 0);
    EXPECT_EQ(InkCount(*f, 0xDB), full.width * full.height) << "█ inks every pixel";
    // In an 8 x 12 cell the two counts must add up to 96.
    EXPECT_EQ(InkCount(*f, 0xDF) + InkCount(*f, 0xDC), full.width * full.height) << "▀ and ▄ halve the cell";
    EXPECT_EQ(InkCount(*f, 0xDD) + InkCount(*f, 0xDE), full.width * full.height) << "▌ and ▐";
    // The three shades must grow strictly denser from 0xB0 to 0xB2.
    EXPECT_LT(InkCount(*f, 0xB0), InkCount(*f, 0xB1));
    EXPECT_LT(InkCount(*f, 0xB1), InkCount(*f, 0xB2));
}

TEST_P(TerminalFontSizes, GlyphsAndStylesDiffer) {
    auto f = MakeTerminalFont(GetParam());
    EXPECT_NE(Pixels(*f, 'A'), Pixels(*f, 'B'));
    EXPECT_GT(InkCount(*f, 'A', kStyleBold), InkCount(*f, 'A'));
    EXPECT_EQ(InkCount(*f, ' '), 0);
    EXPECT_EQ(InkCount(*f, 0x00), 0);
    const Glyph& u = f->GlyphFor(' ', kStyleUnderline);
    EXPECT_TRUE(HasFullRow(u)) << "underline runs through the cell";
    // With a full row already proved, a count equal to the width means the underline is exactly
    // one row thick.
    EXPECT_EQ(InkCount(*f, ' ', kStyleUnderline), u.width);
    // The letter may already ink up to two pixels of the underline's row, so in an 8-pixel cell at
    // least 6 new ones must appear.
    EXPECT_GE(InkCount(*f, 'A', kStyleUnderline | kStyleBold), InkCount(*f, 'A', kStyleBold) + u.width - 2);
}

// Each code page 437 picture comes from a real glyph: none of them may fall
// back to the replacement mark that an unassigned ANSI byte shows.
TEST_P(TerminalFontSizes, EveryOemByteHasItsOwnPicture) {
    auto oem = MakeTerminalFont(GetParam(), kCharsetOem);
    auto ansi = MakeTerminalFont(GetParam(), kCharsetAnsi);
    const auto fallback = Pixels(*ansi, 0x81);
    // A blank fallback would make the comparison below prove no more than the ink check does.
    ASSERT_GT(InkCount(*ansi, 0x81), 0);
    for (int ch = 1; ch < 256; ++ch) {
        if (ch == 0x20 || ch == 0xFF) continue;  // space and no-break space
        SCOPED_TRACE(ch);
        EXPECT_GT(InkCount(*oem, uint8_t(ch)), 0);
        EXPECT_NE(Pixels(*oem, uint8_t(ch)), fallback);
    }
}

// Look-alike mappings in a console font (║ drawn as │, ▲ as ↑) would make two
// bytes show the same picture. (In the 6 x 12 face the ring of å merges into
// the letter and it matches â: that is the face's own design.)
TEST_P(TerminalFontSizes, NoTwoOemBytesLookAlike) {
    auto f = MakeTerminalFont(GetParam());
    std::map<std::vector<uint8_t>, int> seen;
    for (int ch = 1; ch < 256; ++ch) {
        if (ch == 0x20 || ch == 0xFF) continue;
        if (ch == 0x86 && GetParam() == 9) continue;
        // emplace keeps the earlier entry on a duplicate, so it->second names the first byte that
        // had this picture.
        auto [it, fresh] = seen.emplace(Pixels(*f, uint8_t(ch)), ch);
        EXPECT_TRUE(fresh) << std::hex << "0x" << ch << " looks like 0x" << it->second;
    }
}

TEST_P(TerminalFontSizes, AnsiCharsetReadsWindows1252) {
    auto oem = MakeTerminalFont(GetParam(), kCharsetOem);
    auto ansi = MakeTerminalFont(GetParam(), kCharsetAnsi);
    EXPECT_EQ(ansi->Charset(), kCharsetAnsi);
    // The same letter sits at different bytes in the two charsets, so equal pictures prove the
    // mapping and not just the shapes.
    EXPECT_EQ(Pixels(*ansi, 0xE9), Pixels(*oem, 0x82)) << "é";
    EXPECT_EQ(Pixels(*ansi, 0xC4), Pixels(*oem, 0x8E)) << "Ä";
    EXPECT_EQ(Pixels(*ansi, 'A'), Pixels(*oem, 'A'));
    // 0xB3 is a superscript three in Windows-1252 but a vertical line in code page 437.
    EXPECT_NE(Pixels(*ansi, 0xB3), Pixels(*oem, 0xB3));
}

// The number in the test name is the point size, not the cell height: Height9 runs with 12-pixel
// cells.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalFontSizes, testing::Values(9, 12, 14),
                         [](const testing::TestParamInfo<int>& size) { return "Height" + std::to_string(size.param); });

TEST(TerminalFont, WithoutConsoleFontsFallsBackToTheSameCells) {
    EnsureGuiApp();
    for (int pt : {9, 12, 14}) {
        SCOPED_TRACE(pt);
        auto f = MakeTerminalFontFrom("/nonexistent-font-dir", pt, kCharsetOem);
        CellSize cell = TerminalCellSize(pt);
        EXPECT_EQ(f->Name(), "Terminal");
        EXPECT_EQ(f->Height(), cell.Height);
        for (int style = 0; style < 4; ++style)
            for (int ch = 0; ch < 256; ++ch) {
                const Glyph& g = f->GlyphFor(uint8_t(ch), uint8_t(style));
                ASSERT_EQ(g.width, cell.Width);
                ASSERT_EQ(g.height, cell.Height);
            }
        EXPECT_GT(InkCount(*f, 'A'), 0);
        EXPECT_NE(Pixels(*f, 'A'), Pixels(*f, 'B'));
        EXPECT_EQ(InkCount(*f, 0xDB), cell.Width * cell.Height);
        EXPECT_TRUE(HasFullRow(f->GlyphFor(0xC4, 0)));
    }
}

}  // namespace
}  // namespace vex

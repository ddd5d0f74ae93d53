/*
 * Compares the Qt-drawn cell font with Qt's own metrics and with itself across bytes, styles and
 * charsets. Each test calls EnsureGuiApp before it makes a font, because QFont needs a running
 * QGuiApplication. Drawing is judged through two helpers, one copying a glyph's coverage for
 * equality checks and one adding it up for more-or-less ink checks. No expected bitmaps are
 * stored, so the tests rest on relations between glyphs.
 */
#include "fonts/qt_cell_font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "gui_app.h"

#include <algorithm>
#include <vector>

#include "base/terminal_types.h"

namespace vex {
namespace {

using test::EnsureGuiApp;

// Coverage is read as height rows of width bytes with no padding. The vector owns its copy, so two
// glyphs can be compared by value.
std::vector<uint8_t> Pixels(CellFont& f, uint8_t ch, uint8_t style = 0) {
    const Glyph& g = f.GlyphFor(ch, style);
    return std::vector<uint8_t>(g.coverage, g.coverage + size_t(g.width) * g.height);
}
// Adds coverage values, not pixels, so a faint edge pixel counts for less than a solid one and
// zero means wholly blank.
int Ink(CellFont& f, uint8_t ch, uint8_t style = 0) {
    int sum = 0;
    for (uint8_t v : Pixels(f, ch, style)) sum += v;
    return sum;
}

TEST(QtCellFont, GlyphsMeasureAsTheFontDoes) {
    EnsureGuiApp();
    QtCellFont f(QStringLiteral("DejaVu Sans"), 12, kCharsetAnsi);
    EXPECT_EQ(f.Name(), "DejaVu Sans");
    EXPECT_EQ(f.PointSize(), 12);
    EXPECT_EQ(f.Charset(), kCharsetAnsi);
    QFont qf(QStringLiteral("DejaVu Sans"), 12);
    QFontMetrics fm(qf);
    EXPECT_EQ(f.Height(), fm.height());
    EXPECT_EQ(f.TextWidth('W', 0), fm.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(f.TextWidth('i', 0), fm.horizontalAdvance(QLatin1Char('i')));
    EXPECT_LT(f.TextWidth('i', 0), f.TextWidth('W', 0)) << "a proportional font keeps its widths";
    // Styles 0 to 3 are the combinations of bold and underline; none may change the height.
    for (int style = 0; style < 4; ++style)
        for (int ch = 0; ch < 256; ++ch) ASSERT_EQ(f.GlyphFor(uint8_t(ch), uint8_t(style)).height, f.Height());
}

TEST(QtCellFont, StylesAndCharactersDiffer) {
    EnsureGuiApp();
    QtCellFont f(QStringLiteral("DejaVu Sans Mono"), 11, kCharsetAnsi);
    EXPECT_GT(Ink(f, 'A'), 0);
    EXPECT_EQ(Ink(f, ' '), 0);
    EXPECT_NE(Pixels(f, 'A'), Pixels(f, 'B'));
    EXPECT_GT(Ink(f, 'A', kStyleBold), Ink(f, 'A'));
    EXPECT_GT(Ink(f, ' ', kStyleUnderline), 0);
}

TEST(QtCellFont, BytesMapThroughTheCharset) {
    EnsureGuiApp();
    QFont font(QStringLiteral("DejaVu Sans Mono"), 11);
    EXPECT_EQ(QtCellFont::TextFor(0xE9, kCharsetAnsi, font), QStringLiteral("é"));
    EXPECT_EQ(QtCellFont::TextFor(0x80, kCharsetAnsi, font), QStringLiteral("€"));
    EXPECT_EQ(QtCellFont::TextFor(0x82, kCharsetOem, font), QStringLiteral("é"));
    EXPECT_EQ(QtCellFont::TextFor(0xC4, kCharsetOem, font), QStringLiteral("─"));
    EXPECT_EQ(QtCellFont::TextFor(0x01, kCharsetOem, font), QStringLiteral("☺"));
    EXPECT_EQ(QtCellFont::TextFor(0x00, kCharsetOem, font), QStringLiteral(" "));
    EXPECT_EQ(QtCellFont::TextFor(0x81, kCharsetAnsi, font), QString(QChar(0xFFFD))) << "unassigned";
    EXPECT_EQ(QtCellFont::TextFor(0x07, kCharsetAnsi, font), QString(QChar(0xFFFD))) << "control";

    // é is 0x82 in code page 437 and 0xE9 in Windows-1252, so both fonts must draw it alike. 0xB3
    // is │ in the first and ³ in the second, so there they must differ.
    QtCellFont oem(font, kCharsetOem), ansi(font, kCharsetAnsi);
    EXPECT_EQ(Pixels(oem, 0x82), Pixels(ansi, 0xE9));
    EXPECT_NE(Pixels(oem, 0xB3), Pixels(ansi, 0xB3));
}

}  // namespace
}  // namespace vex

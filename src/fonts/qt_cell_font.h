// A cell font over any installed font, for the manual font mode: each byte is
// mapped through the font's character set to Unicode and drawn once per style
// with QPainter into a coverage mask as wide as the character's advance and as
// high as the font.
//
// Made and used on the GUI thread; a QGuiApplication must exist. All 1024
// masks are drawn in the constructor, so GlyphFor never allocates.
#pragma once

#include <QFont>
#include <array>
#include <vector>

#include "render/cell_font.h"

namespace vex {

class QtCellFont final : public CellFont {
public:
    QtCellFont(const QString& family, int pointSize, uint8_t charset);
    // The font as given (pixel or point size, hinting); bold and underline
    // are set per style.
    QtCellFont(const QFont& font, uint8_t charset);

    std::string Name() const override { return name_; }
    int PointSize() const override { return pointSize_; }
    uint8_t Charset() const override { return charset_; }
    int Height() const override { return height_; }
    const Glyph& GlyphFor(uint8_t ch, uint8_t style) override { return glyphs_[(style & 3) * 256 + ch]; }

    // The text drawn for byte ch: its Unicode character, or a replacement
    // mark for codes that have no picture (controls, unassigned bytes).
    static QString TextFor(uint8_t ch, uint8_t charset, const QFont& font);

    // The coverage of text drawn in font with its baseline at row ascent,
    // clipped to width x height; row-major, 0 background .. 255 ink.
    static std::vector<uint8_t> DrawCoverage(const QFont& font, const QString& text, int width, int height, int ascent);

private:
    void Render(const QFont& font);

    std::string name_;
    int pointSize_ = 0;
    uint8_t charset_ = kCharsetAnsi;
    int height_ = 0;
    std::vector<std::vector<uint8_t>> masks_;
    std::array<Glyph, 1024> glyphs_{};
};

}  // namespace vex

// The pixels of the text layer and the cell model behind them.
//
// Every cell remembers what was last drawn there: a glyph in a font colour on
// a brush colour, or a plain fill. When every glyph of the font fits its cell
// exactly (automatic cells) or within it (manual cells), a cell's pixels are a
// function of that record alone, so drawing is deferred: operations change the
// records, mark rows dirty, and Sync() paints the dirty rows from a cache of
// coloured glyph blocks. Scrolling rotates row slots (shared with ScreenText);
// Sync moves a clean row's pixels, one block per row, to where its slot now
// stands, and draws only what changed. When some glyph would overhang its cell, the
// picture depends on drawing order, and every operation paints at once.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/screen_text_grid.h"
#include "base/terminal_types.h"

namespace vex {

class CellFont;

// What a cell shows, in 16 bits: font colour index, brush colour index,
// style, and whether it is a fill (erased) rather than a glyph.
using CellAttr = uint16_t;
constexpr CellAttr MakeGlyphAttr(int fgIndex, int bgIndex, uint8_t style) {
    return static_cast<CellAttr>((fgIndex & 15) | ((bgIndex & 15) << 4) | ((style & 3) << 8));
}
constexpr CellAttr MakeFillAttr(int bgIndex) { return static_cast<CellAttr>(((bgIndex & 15) << 4) | 0x400); }

// One cell's pixels as the text layer draws them: the whole cell in bg, the
// glyph of ch in fg over it, at the left edge (automatic cells) or centred
// (manual cells, an odd rest to the right), clipped to the cell. dst is the
// cell's top-left pixel, stride the pixels from one line to the next. The
// views that show text beside the layer paint with it too.
void PaintCellPixels(uint32_t* dst, qsizetype stride, CellFont* font, int w, int h, bool autoSize, uint8_t ch,
                     uint8_t style, Rgb fg, Rgb bg);

class TextLayer {
public:
    TextLayer();

    // A new bitmap of 80 x 24 cells of the given size; everything is redrawn
    // from the cell records at the next Sync (the callers clear it anyway).
    // paintAtOnce forces immediate painting even where deferring would be exact
    // (a reference picture for tests).
    // The layer shares the font, so replacing the Cursor control's font
    // without a new SetUp leaves the layer drawing with the old one, never
    // with a freed one.
    void SetUp(std::shared_ptr<CellFont> font, int cellWidth, int cellHeight, bool autoSize, bool paintAtOnce = false);

    int CellWidth() const { return w_; }
    bool AutoSize() const { return autoSize_; }
    int CellHeight() const { return h_; }
    bool Deferred() const { return deferred_; }

    // Cell records are keyed by ScreenText's row slot, so the two scroll together.
    // The cell's byte is ScreenText's; only its look is kept here.
    void SetGlyph(int slot, int col, CellAttr attr) {
        attr_[slot][col - 1] = attr;
        dirty_[slot] = 1;
    }
    void SetFill(int slot, int col1, int col2, int bgIndex);
    void CopyCells(int fromSlot, int toSlot, int col1, int col2);
    void MarkDirty(int slot) { dirty_[slot] = 1; }
    // The look of a row slot's 80 cells.
    const CellAttr* SlotAttrs(int slot) const { return attr_[slot].data(); }
    // Marks the slots as repainted where they now stand, after an immediate draw.
    void MarkClean(const ScreenTextGrid& grid);

    // Immediate painting, for fonts whose glyphs overhang their cells.
    void PaintGlyph(int col, int row, uint8_t ch, CellAttr attr);
    void PaintFill(int x1, int y1, int x2, int y2, int bgIndex);  // cells, inclusive, in grid
    void PaintScroll(int x1, int y1, int x2, int y2, int dir, int bgIndex);

    // Brings the pixels up to date; returns the bitmap.
    const QImage& Sync(const ScreenTextGrid& grid);
    // The bitmap as it stands, without syncing.
    const QImage& Image() const { return image_; }
    // Screen rows (bit r-1 for row r) whose pixels changed since the last
    // call, so a window repaints only those.
    uint32_t TakeChangedRows() {
        uint32_t rows = changedRows_;
        changedRows_ = 0;
        return rows;
    }

private:
    const uint32_t* Block(uint8_t ch, CellAttr attr);
    void BlitCell(uint8_t* bits, qsizetype stride, int col, int row, const uint32_t* block);
    // Copies one screen row's pixels (0-based rows) to another row.
    void MoveRowPixels(uint8_t* bits, qsizetype stride, int fromRow, int toRow);
    void RebuildBlock(uint32_t* dst, uint8_t ch, CellAttr attr);
    bool AllGlyphsFit() const;
    void MarkRowsChanged(int row1, int row2);

    std::shared_ptr<CellFont> font_;
    int w_ = 8, h_ = 12;
    bool autoSize_ = true;
    bool deferred_ = true;
    QImage image_;

    std::array<std::array<CellAttr, kScreenCols>, kScreenRows> attr_{};
    std::array<uint8_t, kScreenRows> dirty_{};
    std::array<int8_t, kScreenRows> shownSlot_{};  // slot whose pixels stand in each screen row
    uint32_t changedRows_ = ~0u;

    // Coloured blocks of w x h pixels, made once per byte, style and colours.
    static constexpr int kKeys = 256 * 4 * 16 * 16 + 16;
    std::vector<int32_t> blockIndex_;
    std::vector<uint32_t> blocks_;
};

}  // namespace vex

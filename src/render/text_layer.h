// The pixels of the text layer: a cache of the model's cells and nothing
// else. The screen's characters and looks are the model's (ScreenText);
// this layer only paints them.
//
// When every glyph of the font fits its cell exactly (automatic cells) or
// within it (manual cells), a cell's pixels are a function of its character
// and look alone, so painting is deferred: Sync() compares the cells with
// what each screen row's pixels show, moves a row that scrolled (found by
// the row's slot) as one block of pixels, and draws only the cells that
// differ, from a cache of coloured glyph blocks. When some glyph would
// overhang its cell, the picture depends on drawing order, and the text
// screen paints every operation at once.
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

    // A new bitmap of 80 x 24 cells of the given size; everything is drawn
    // from the model's cells at the next Sync (the callers clear it anyway).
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

    // Immediate painting, for fonts whose glyphs overhang their cells.
    void PaintGlyph(int col, int row, uint8_t ch, CellAttr attr);
    void PaintFill(int x1, int y1, int x2, int y2, int bgIndex);  // cells, inclusive, in grid
    void PaintScroll(int x1, int y1, int x2, int y2, int dir, int bgIndex);

    // Brings the pixels up to date with the cells; returns the bitmap.
    const QImage& Sync(const ScreenTextGrid& cells);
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
    // The table of a look's blocks, made empty if the look is new; it stays
    // where it is until another look's table is made.
    const int32_t* TableOf(CellAttr attr);
    // The block of a byte in a look, from the look's table; made if new.
    const uint32_t* Block(const int32_t* table, uint8_t ch, CellAttr attr);
    void BlitCell(uint8_t* bits, qsizetype stride, int col, int row, const uint32_t* block);
    // Copies one screen row's pixels (0-based rows) to another row, with
    // what they show.
    void MoveRow(uint8_t* bits, qsizetype stride, int fromRow, int toRow);
    // Draws the cells of screen row r (0-based) that differ from what its
    // pixels show, all of them when it shows nothing yet.
    void DrawRow(uint8_t* bits, qsizetype stride, int r, const ScreenTextGrid& cells);
    // Whether screen row r's pixels (0-based) show the cells of row (1-based).
    bool Shows(int r, const ScreenTextGrid& cells, int row) const;
    void RebuildBlock(uint32_t* dst, uint8_t ch, CellAttr attr);
    bool AllGlyphsFit() const;
    void MarkRowsChanged(int row1, int row2);

    std::shared_ptr<CellFont> font_;
    int w_ = 8, h_ = 12;
    bool autoSize_ = true;
    bool deferred_ = true;
    QImage image_;

    // What each screen row's pixels show: the cells they were drawn from
    // and the slot those cells had then. A slot of -1: nothing drawn yet.
    struct ShownRow {
        int8_t slot = -1;
        std::array<uint8_t, kScreenCols> chars;
        std::array<CellAttr, kScreenCols> looks;
    };
    std::array<ShownRow, kScreenRows> shown_{};
    uint32_t changedRows_ = ~0u;

    // Coloured blocks of w x h pixels, made once per byte, style and colours.
    // Found through a table per look (style and colours, or a fill's colour)
    // of the 256 bytes' blocks, made when the look is first drawn: a screen
    // uses a few looks of the 1,024, and a full index would hold a MiB. The
    // index's first kLooks entries say where each look's table starts in it
    // (or -1), the tables follow: where each block starts in blocks_, or -1.
    static constexpr int kLooks = 4 * 16 * 16 + 1;  // the last: fills, by background
    std::vector<int32_t> index_;
    std::vector<uint32_t> blocks_;
};

}  // namespace vex

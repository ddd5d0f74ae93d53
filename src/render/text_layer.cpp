#include "render/text_layer.h"

#include <algorithm>
#include <cstring>

#include "render/cell_font.h"

namespace vex {

namespace {

constexpr int kFillKeyBase = 256 * 4 * 16 * 16;

int KeyOf(uint8_t ch, CellAttr attr) {
    if (attr & 0x400) return kFillKeyBase + ((attr >> 4) & 15);
    int style = (attr >> 8) & 3;
    return (((ch * 4 + style) * 16 + (attr & 15)) * 16) + ((attr >> 4) & 15);
}

uint32_t Blend(Rgb fg, Rgb bg, uint8_t a) {
    if (a == 0) return bg.Argb();
    if (a == 255) return fg.Argb();
    auto mix = [a](int f, int b) { return static_cast<uint8_t>(b + ((f - b) * a + 127) / 255); };
    return Rgb{mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b)}.Argb();
}

}  // namespace

TextLayer::TextLayer() : blockIndex_(kKeys, -1) {
    for (auto& row : attr_) row.fill(MakeFillAttr(0));
    dirty_.fill(1);
    shownSlot_.fill(-1);
}

void TextLayer::SetUp(std::shared_ptr<CellFont> font, int cellWidth, int cellHeight, bool autoSize, bool paintAtOnce) {
    font_ = std::move(font);
    w_ = std::max(1, cellWidth);
    h_ = std::max(1, cellHeight);
    autoSize_ = autoSize;
    image_ = QImage(w_ * kScreenCols, h_ * kScreenRows, QImage::Format_RGB32);
    image_.fill(0xFFFFFFFFu);  // a new bitmap is white until it is cleared
    std::fill(blockIndex_.begin(), blockIndex_.end(), -1);
    blocks_.clear();
    deferred_ = !paintAtOnce && AllGlyphsFit();
    dirty_.fill(1);
    shownSlot_.fill(-1);
    changedRows_ = ~0u;
}

void TextLayer::MarkRowsChanged(int row1, int row2) {
    row1 = std::max(row1, 1);
    row2 = std::min(row2, kScreenRows);
    for (int r = row1; r <= row2; ++r) changedRows_ |= 1u << (r - 1);
}

bool TextLayer::AllGlyphsFit() const {
    if (!font_) return true;
    for (int style = 0; style < 4; ++style) {
        for (int ch = 0; ch < 256; ++ch) {
            const Glyph& g = font_->GlyphFor(static_cast<uint8_t>(ch), static_cast<uint8_t>(style));
            if (g.height != h_) return false;
            if (autoSize_ ? g.width != w_ : g.width > w_) return false;
        }
    }
    return true;
}

void TextLayer::SetFill(int slot, int col1, int col2, int bgIndex) {
    const CellAttr a = MakeFillAttr(bgIndex);
    CellAttr* row = attr_[slot].data();
    if (col1 == 1 && col2 == kScreenCols) {
        // The row a scroll brings in, once per scrolled line: eight looks
        // a store, where the compiler's loop stored one at a time.
        using Piece = CellAttr __attribute__((vector_size(16)));
        static_assert(kScreenCols * sizeof(CellAttr) % sizeof(Piece) == 0);
        Piece p;
        for (int i = 0; i < 8; ++i) p[i] = a;
#pragma GCC unroll 10
        for (size_t at = 0; at < kScreenCols; at += 8) std::memcpy(row + at, &p, sizeof p);
    } else {
        std::fill(row + (col1 - 1), row + col2, a);
    }
    dirty_[slot] = 1;
}

void TextLayer::CopyCells(int fromSlot, int toSlot, int col1, int col2) {
    std::copy(attr_[fromSlot].begin() + (col1 - 1), attr_[fromSlot].begin() + col2, attr_[toSlot].begin() + (col1 - 1));
    dirty_[toSlot] = 1;
}

void TextLayer::MarkClean(const ScreenTextGrid& grid) {
    for (int r = 0; r < kScreenRows; ++r) {
        shownSlot_[r] = static_cast<int8_t>(grid.Slot(r + 1));
        dirty_[r] = 0;
    }
}

void PaintCellPixels(uint32_t* dst, qsizetype stride, CellFont* font, int w, int h, bool autoSize, uint8_t ch,
                     uint8_t style, Rgb fg, Rgb bg) {
    for (int y = 0; y < h; ++y) std::fill(dst + y * stride, dst + y * stride + w, bg.Argb());
    if (!font) return;
    const Glyph& g = font->GlyphFor(ch, style);
    // Manual cells centre a narrower glyph; the extra pixel of an odd rest goes right.
    const int x0 = autoSize ? 0 : (w - g.width) / 2;
    const int rows = std::min(g.height, h);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = g.coverage + y * g.width;
        uint32_t* out = dst + y * stride;
        for (int x = 0; x < g.width; ++x) {
            const int px = x0 + x;
            if (px >= 0 && px < w) out[px] = Blend(fg, bg, src[x]);
        }
    }
}

void TextLayer::RebuildBlock(uint32_t* dst, uint8_t ch, CellAttr attr) {
    const Rgb bg = kPalette[(attr >> 4) & 15];
    const bool fill = (attr & 0x400) != 0;
    PaintCellPixels(dst, w_, fill ? nullptr : font_.get(), w_, h_, autoSize_, ch, static_cast<uint8_t>((attr >> 8) & 3),
                    kPalette[attr & 15], bg);
}

const uint32_t* TextLayer::Block(uint8_t ch, CellAttr attr) {
    int key = KeyOf(ch, attr);
    int32_t at = blockIndex_[key];
    if (at < 0) {
        at = static_cast<int32_t>(blocks_.size());
        blocks_.resize(blocks_.size() + static_cast<size_t>(w_ * h_));
        RebuildBlock(blocks_.data() + at, ch, attr);
        blockIndex_[key] = at;
    }
    return blocks_.data() + at;
}

namespace {

// A block row of a width known at compile time copies without a call.
template <int W>
void CopyRows(uint8_t* at, qsizetype stride, const uint32_t* block, int h) {
    for (int dy = 0; dy < h; ++dy, at += stride) std::memcpy(at, block + dy * W, W * 4);
}

}  // namespace

void TextLayer::BlitCell(uint8_t* bits, qsizetype stride, int col, int row, const uint32_t* block) {
    uint8_t* at = bits + stride * (h_ * (row - 1)) + static_cast<qsizetype>(w_ * (col - 1)) * 4;
    switch (w_) {
        case 8: CopyRows<8>(at, stride, block, h_); return;
        case 10: CopyRows<10>(at, stride, block, h_); return;
        case 12: CopyRows<12>(at, stride, block, h_); return;
        default: {
            size_t bytes = static_cast<size_t>(w_) * 4;
            for (int dy = 0; dy < h_; ++dy, at += stride) std::memcpy(at, block + dy * w_, bytes);
        }
    }
}

void TextLayer::MoveRowPixels(uint8_t* bits, qsizetype stride, int fromRow, int toRow) {
    const qsizetype rowBytes = stride * h_;
    std::memcpy(bits + rowBytes * toRow, bits + rowBytes * fromRow, static_cast<size_t>(rowBytes));
}

const QImage& TextLayer::Sync(const ScreenTextGrid& grid) {
    if (!deferred_) return image_;
    // One detach check for the whole repaint; scanLine() would pay it per line.
    uint8_t* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    // Where each clean slot's pixels stand, so a row that scrolled is moved
    // as one block instead of being drawn again cell by cell.
    std::array<int8_t, kScreenRows> rowOf;
    rowOf.fill(-1);
    // Dirty slots have none: their pixels are drawn again.
    for (int r = 0; r < kScreenRows; ++r)
        if (shownSlot_[r] >= 0 && !dirty_[shownSlot_[r]]) rowOf[shownSlot_[r]] = static_cast<int8_t>(r);
    auto show = [&](int r, int slot) {
        const int old = shownSlot_[r];
        if (old >= 0 && rowOf[old] == r) rowOf[old] = -1;
        shownSlot_[r] = static_cast<int8_t>(slot);
        rowOf[slot] = static_cast<int8_t>(r);
        changedRows_ |= 1u << r;
    };
    auto stale = [&](int r) { return shownSlot_[r] != grid.Slot(r + 1) || dirty_[grid.Slot(r + 1)]; };
    // Rows that moved up take their pixels from below, top row first; rows
    // that moved down from above, bottom row first; so no source is written
    // before it is read. A source already written over is drawn instead.
    for (int r = 0; r < kScreenRows; ++r) {
        const int slot = grid.Slot(r + 1);
        if (stale(r) && rowOf[slot] > r) {
            MoveRowPixels(bits, stride, rowOf[slot], r);
            show(r, slot);
        }
    }
    for (int r = kScreenRows - 1; r >= 0; --r) {
        const int slot = grid.Slot(r + 1);
        if (stale(r) && rowOf[slot] >= 0 && rowOf[slot] < r) {
            MoveRowPixels(bits, stride, rowOf[slot], r);
            show(r, slot);
        }
    }
    for (int r = 0; r < kScreenRows; ++r) {
        if (!stale(r)) continue;
        const int slot = grid.Slot(r + 1);
        const uint8_t* chars = grid.Row(r + 1);
        const auto& attrs = attr_[slot];
        for (int c = 1; c <= kScreenCols; ++c) BlitCell(bits, stride, c, r + 1, Block(chars[c - 1], attrs[c - 1]));
        show(r, slot);
    }
    // A slot is clean only once it stands painted in its current row.
    for (int r = 1; r <= kScreenRows; ++r) dirty_[grid.Slot(r)] = 0;
    return image_;
}

void TextLayer::PaintGlyph(int col, int row, uint8_t ch, CellAttr attr) {
    MarkRowsChanged(row, row);
    Rgb bg = kPalette[(attr >> 4) & 15];
    Rgb fg = kPalette[attr & 15];
    const Glyph& g = font_->GlyphFor(ch, static_cast<uint8_t>((attr >> 8) & 3));
    int cellX = w_ * (col - 1);
    int y0 = h_ * (row - 1);
    int x0 = cellX;
    if (!autoSize_) {
        // Fill the whole cell, then centre the glyph; a wider one overhangs.
        PaintFill(col, row, col, row, (attr >> 4) & 15);
        x0 = cellX + (w_ - g.width) / 2;
    }
    int width = image_.width();
    int height = image_.height();
    for (int y = 0; y < g.height; ++y) {
        int py = y0 + y;
        if (py < 0 || py >= height) continue;
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(py));
        const uint8_t* src = g.coverage + y * g.width;
        for (int x = 0; x < g.width; ++x) {
            int px = x0 + x;
            if (px >= 0 && px < width) line[px] = Blend(fg, bg, src[x]);
        }
    }
}

void TextLayer::PaintFill(int x1, int y1, int x2, int y2, int bgIndex) {
    MarkRowsChanged(y1, y2);
    uint32_t colour = kPalette[bgIndex & 15].Argb();
    int px1 = w_ * (x1 - 1), px2 = w_ * x2;
    for (int py = h_ * (y1 - 1); py < h_ * y2; ++py) {
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(py));
        std::fill(line + px1, line + px2, colour);
    }
}

void TextLayer::PaintScroll(int x1, int y1, int x2, int y2, int dir, int bgIndex) {
    MarkRowsChanged(y1, y2);
    int px = w_ * (x1 - 1);
    size_t bytes = static_cast<size_t>(w_ * (x2 - x1 + 1)) * 4;
    int lines = h_ * (y2 - y1);  // pixel rows that move
    int top = h_ * (y1 - 1);
    auto line = [&](int py) { return reinterpret_cast<uint32_t*>(image_.scanLine(py)) + px; };
    if (dir > 0) {
        for (int i = 0; i < lines; ++i) std::memmove(line(top + i), line(top + h_ + i), bytes);
        PaintFill(x1, y2, x2, y2, bgIndex);
    } else {
        for (int i = lines - 1; i >= 0; --i) std::memmove(line(top + h_ + i), line(top + i), bytes);
        PaintFill(x1, y1, x2, y1, bgIndex);
    }
}

}  // namespace vex

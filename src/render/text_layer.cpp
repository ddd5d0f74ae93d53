#include "render/text_layer.h"

#include <algorithm>
#include <cstring>

#include "render/cell_font.h"

namespace vex {

namespace {

constexpr int kFillLook = 4 * 16 * 16;

// A cell's look, and its block's place in the look's table: a fill is the
// same for every byte, so its colour is the place.
int LookOf(CellAttr attr) {
    if (AttrIsFill(attr)) return kFillLook;
    return (AttrStyle(attr) * 16 + AttrFgIndex(attr)) * 16 + AttrBgIndex(attr);
}

int PlaceOf(uint8_t ch, CellAttr attr) { return AttrIsFill(attr) ? AttrBgIndex(attr) : ch; }

// Coverage 0 and 255 return the pure colours without arithmetic. Between them each channel is
// mixed in integers: from 100 towards 200 at coverage 128 it is 100 + (12800 + 127) / 255 = 150.
uint32_t Blend(Rgb fg, Rgb bg, uint8_t a) {
    if (a == 0) return bg.Argb();
    if (a == 255) return fg.Argb();
    auto mix = [a](int f, int b) { return static_cast<uint8_t>(b + ((f - b) * a + 127) / 255); };
    return Rgb{mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b)}.Argb();
}

}  // namespace

TextLayer::TextLayer() : index_(kLooks, -1) {}

void TextLayer::SetUp(std::shared_ptr<CellFont> font, int cellWidth, int cellHeight, bool autoSize, bool paintAtOnce) {
    font_ = std::move(font);
    w_ = std::max(1, cellWidth);
    h_ = std::max(1, cellHeight);
    autoSize_ = autoSize;
    image_ = QImage(w_ * kScreenCols, h_ * kScreenRows, QImage::Format_RGB32);
    image_.fill(0xFFFFFFFFu);  // a new bitmap is white until it is cleared
    index_.assign(kLooks, -1);
    blocks_.clear();
    deferred_ = !paintAtOnce && AllGlyphsFit();
    for (ShownRow& row : shown_) row.slot = -1;
    changedRows_ = ~0u;
}

// Rows are 1-based and inclusive. Clamping keeps the shift within the mask, and a range wholly off
// the screen marks nothing. Rows 2 to 3 set bits 1 and 2, which is 0x6.
void TextLayer::MarkRowsChanged(int row1, int row2) {
    row1 = std::max(row1, 1);
    row2 = std::min(row2, kScreenRows);
    for (int r = row1; r <= row2; ++r) changedRows_ |= 1u << (r - 1);
}

// Checks each of the 256 characters in all four styles, because one misfit is enough to make the
// picture depend on drawing order. A shorter glyph also counts as a misfit. Without a font the
// cells are plain background, which fits.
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

void PaintCellPixels(uint32_t* dst, qsizetype stride, CellFont* font, int w, int h, bool autoSize, uint8_t ch,
                     uint8_t style, Rgb fg, Rgb bg) {
    // The background goes down first, so whatever the glyph leaves uncovered is already right.
    // With no font this is the whole result, which RebuildBlock uses for fills.
    for (int y = 0; y < h; ++y) std::fill(dst + y * stride, dst + y * stride + w, bg.Argb());
    if (!font) return;
    const Glyph& g = font->GlyphFor(ch, style);
    // Manual cells centre a narrower glyph; the extra pixel of an odd rest goes right.
    const int x0 = autoSize ? 0 : (w - g.width) / 2;
    // A taller glyph is cut at the cell's bottom, as further lines would land outside the cell.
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
    PaintCellPixels(dst, w_, AttrIsFill(attr) ? nullptr : font_.get(), w_, h_, autoSize_, ch, AttrStyle(attr),
                    kPalette[AttrFgIndex(attr)], kPalette[AttrBgIndex(attr)]);
}

const int32_t* TextLayer::TableOf(CellAttr attr) {
    const auto look = static_cast<size_t>(LookOf(attr));
    if (index_[look] < 0) {
        index_[look] = static_cast<int32_t>(index_.size());
        index_.resize(index_.size() + 256, -1);
    }
    return index_.data() + index_[look];
}

const uint32_t* TextLayer::Block(const int32_t* table, uint8_t ch, CellAttr attr) {
    const int place = PlaceOf(ch, attr);
    if (table[place] >= 0) return blocks_.data() + table[place];
    const auto at = static_cast<int32_t>(blocks_.size());
    index_[static_cast<size_t>(table - index_.data() + place)] = at;
    blocks_.resize(blocks_.size() + static_cast<size_t>(w_ * h_));
    RebuildBlock(blocks_.data() + at, ch, attr);
    return blocks_.data() + at;
}

namespace {

// A block row of a width known at compile time copies without a call.
template <int W>
void CopyRows(uint8_t* at, qsizetype stride, const uint32_t* block, int h) {
    // The target advances in bytes, the block in pixels.
    for (int dy = 0; dy < h; ++dy, at += stride) std::memcpy(at, block + dy * W, W * 4);
}

}  // namespace

void TextLayer::BlitCell(uint8_t* bits, qsizetype stride, int col, int row, const uint32_t* block) {
    // The stride is in bytes and a pixel takes four. With 8 x 12 cells, column 3 of row 2 starts
    // 12 lines down and 64 bytes in.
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

void TextLayer::MoveRow(uint8_t* bits, qsizetype stride, int fromRow, int toRow) {
    const qsizetype rowBytes = stride * h_;
    std::memcpy(bits + rowBytes * toRow, bits + rowBytes * fromRow, static_cast<size_t>(rowBytes));
    shown_[toRow] = shown_[fromRow];
    changedRows_ |= 1u << toRow;
}

bool TextLayer::Shows(int r, const ScreenTextGrid& cells, int row) const {
    const ShownRow& shown = shown_[r];
    return shown.slot >= 0 && std::memcmp(shown.chars.data(), cells.Row(row), kScreenCols) == 0 &&
           std::memcmp(shown.looks.data(), cells.Looks(row), sizeof shown.looks) == 0;
}

void TextLayer::DrawRow(uint8_t* bits, qsizetype stride, int r, const ScreenTextGrid& cells) {
    ShownRow& shown = shown_[r];
    const int slot = cells.Slot(r + 1);
    if (Shows(r, cells, r + 1)) {
        shown.slot = static_cast<int8_t>(slot);
        return;
    }
    const uint8_t* chars = cells.Row(r + 1);
    const CellAttr* looks = cells.Looks(r + 1);
    const bool all = shown.slot < 0;
    // A row's cells mostly share their look: its table is looked up once a run.
    const int32_t* table = nullptr;
    CellAttr look = 0;
    for (int c = 0; c < kScreenCols; ++c) {
        if (all || shown.chars[c] != chars[c] || shown.looks[c] != looks[c]) {
            if (!table || looks[c] != look) table = TableOf(look = looks[c]);
            BlitCell(bits, stride, c + 1, r + 1, Block(table, chars[c], look));
        }
    }
    std::memcpy(shown.chars.data(), chars, kScreenCols);
    std::memcpy(shown.looks.data(), looks, sizeof shown.looks);
    shown.slot = static_cast<int8_t>(slot);
    changedRows_ |= 1u << r;
}

const QImage& TextLayer::Sync(const ScreenTextGrid& cells) {
    if (!deferred_) return image_;
    // One detach check for the whole repaint; scanLine() would pay it per line.
    uint8_t* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    // For each row, the screen row whose pixels were drawn from its slot:
    // where the row stood before it scrolled.
    std::array<int8_t, kScreenRows> rowOfSlot, from;
    for (int r = 0; r < kScreenRows; ++r) rowOfSlot[cells.Slot(r + 1)] = static_cast<int8_t>(r);
    from.fill(-1);
    for (int r = 0; r < kScreenRows; ++r)
        if (shown_[r].slot >= 0) from[rowOfSlot[shown_[r].slot]] = static_cast<int8_t>(r);
    // A row that scrolled takes its pixels from where they stand when they
    // still show its cells exactly; rows that moved up top row first, rows
    // that moved down bottom row first, so no source is written before it is
    // read. A source already written over is not used.
    uint32_t written = 0;
    auto moveInto = [&](int r) {
        const int src = from[r];
        if ((written >> src & 1) || Shows(r, cells, r + 1) || !Shows(src, cells, r + 1)) return;
        MoveRow(bits, stride, src, r);
        written |= 1u << r;
    };
    for (int r = 0; r < kScreenRows; ++r)
        if (from[r] > r) moveInto(r);
    for (int r = kScreenRows - 1; r >= 0; --r)
        if (from[r] >= 0 && from[r] < r) moveInto(r);
    // Everything else is drawn where it differs.
    for (int r = 0; r < kScreenRows; ++r)
        if (!(written >> r & 1)) DrawRow(bits, stride, r, cells);
    return image_;
}

void TextLayer::PaintGlyph(int col, int row, uint8_t ch, CellAttr attr) {
    MarkRowsChanged(row, row);
    Rgb bg = kPalette[AttrBgIndex(attr)];
    Rgb fg = kPalette[AttrFgIndex(attr)];
    const Glyph& g = font_->GlyphFor(ch, AttrStyle(attr));
    int cellX = w_ * (col - 1);
    int y0 = h_ * (row - 1);
    int x0 = cellX;
    if (!autoSize_) {
        // Fill the whole cell, then centre the glyph; a wider one overhangs.
        PaintFill(col, row, col, row, AttrBgIndex(attr));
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
    // The end is exclusive: columns 2 to 4 at width 8 fill pixels 8 to 31. Nothing is clipped
    // here, so the cells must lie within the grid.
    int px1 = w_ * (x1 - 1), px2 = w_ * x2;
    for (int py = h_ * (y1 - 1); py < h_ * y2; ++py) {
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(py));
        std::fill(line + px1, line + px2, colour);
    }
}

// A positive dir moves the content up and clears the bottom row; any other value moves it down and
// clears the top row. With y1 equal to y2 no lines move and the row is just filled.
void TextLayer::PaintScroll(int x1, int y1, int x2, int y2, int dir, int bgIndex) {
    MarkRowsChanged(y1, y2);
    int px = w_ * (x1 - 1);
    size_t bytes = static_cast<size_t>(w_ * (x2 - x1 + 1)) * 4;
    int lines = h_ * (y2 - y1);  // pixel rows that move
    int top = h_ * (y1 - 1);
    auto line = [&](int py) { return reinterpret_cast<uint32_t*>(image_.scanLine(py)) + px; };
    if (dir > 0) {
        // Going top down reads each line before it is overwritten; the downward scroll runs bottom
        // up for the same reason.
        for (int i = 0; i < lines; ++i) std::memmove(line(top + i), line(top + h_ + i), bytes);
        PaintFill(x1, y2, x2, y2, bgIndex);
    } else {
        for (int i = lines - 1; i >= 0; --i) std::memmove(line(top + h_ + i), line(top + i), bytes);
        PaintFill(x1, y1, x2, y1, bgIndex);
    }
}

}  // namespace vex

// The screen's cells as everyone but their writer sees them: each cell's
// character and look, row by row, with rows that scroll by reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/terminal_types.h"

namespace vex {

// What a cell shows, in 16 bits: font colour index, brush colour index,
// style, and whether it is a fill (erased) rather than a glyph.
using CellAttr = uint16_t;
constexpr CellAttr kFillBit = 0x400;
constexpr CellAttr MakeGlyphAttr(int fgIndex, int bgIndex, uint8_t style) {
    return static_cast<CellAttr>((fgIndex & 15) | ((bgIndex & 15) << 4) | ((style & 3) << 8));
}
constexpr CellAttr MakeFillAttr(int bgIndex) { return static_cast<CellAttr>(((bgIndex & 15) << 4) | kFillBit); }
constexpr int AttrFgIndex(CellAttr a) { return a & 15; }
constexpr int AttrBgIndex(CellAttr a) { return (a >> 4) & 15; }
constexpr uint8_t AttrStyle(CellAttr a) { return static_cast<uint8_t>((a >> 8) & 3); }
constexpr bool AttrIsFill(CellAttr a) { return (a & kFillBit) != 0; }

// The screen's 24 rows of 80 cells: a character and a look each, in two
// arrays so a row's text and its looks each lie in one piece. Rows are
// reached through a map so that scrolling moves row references, not bytes.
// This type only reads: the writers are the model's (ScreenCells, in
// model/screen_cells.h), so a room below the model, the text layer's pixel
// cache among them, can read the screen and never change it.
class ScreenTextGrid {
public:
    // col and row are 1-based.
    uint8_t At(int col, int row) const { return chars_[map_[row - 1]][col - 1]; }
    CellAttr Look(int col, int row) const { return looks_[map_[row - 1]][col - 1]; }
    const uint8_t* Row(int row) const { return chars_[map_[row - 1]].data(); }
    const CellAttr* Looks(int row) const { return looks_[map_[row - 1]].data(); }
    // The row's storage slot: it travels with the row through scrolls, so a
    // painter can tell where the row it painted has gone.
    int Slot(int row) const { return map_[row - 1]; }
    // The screen's characters as 24 x 80 bytes in screen order.
    std::string Flat() const {
        std::string s;
        s.reserve(kScreenRows * kScreenCols);
        for (int r = 1; r <= kScreenRows; ++r) s.append(reinterpret_cast<const char*>(Row(r)), kScreenCols);
        return s;
    }

protected:
    // Every character NUL, every cell a fill in colour 0, as the screen starts.
    ScreenTextGrid() {
        for (int r = 0; r < kScreenRows; ++r) map_[r] = static_cast<uint8_t>(r);
        for (auto& row : chars_) row.fill(0);
        for (auto& row : looks_) row.fill(MakeFillAttr(0));
    }

    std::array<uint8_t, kScreenRows> map_;
    std::array<std::array<uint8_t, kScreenCols>, kScreenRows> chars_;
    std::array<std::array<CellAttr, kScreenCols>, kScreenRows> looks_;
};

}  // namespace vex

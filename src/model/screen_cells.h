// The screen's cells with their writers: a cell's character and its look
// change together, here and nowhere else. Written by the text screen.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/screen_text_grid.h"

namespace vex {

// `ScreenText`'s type: the screen's cells (ScreenTextGrid, which every
// reader takes) and the only functions that change them. Coordinates are
// 1-based and inside the grid; the text screen clips before it calls.
class ScreenCells final : public ScreenTextGrid {
public:
    // One cell: the per-byte path of plain text.
    void Put(int col, int row, uint8_t ch, CellAttr look) {
        const int slot = map_[row - 1];
        chars_[slot][col - 1] = ch;
        looks_[slot][col - 1] = look;
    }

    // Cells col1..col2 of a row as erased: a space on a fill.
    void Erase(int row, int col1, int col2, CellAttr fill) {
        const int slot = map_[row - 1];
        if (col1 == 1 && col2 == kScreenCols) {
            EraseWholeRow(slot, fill);
            return;
        }
        std::fill(chars_[slot].begin() + (col1 - 1), chars_[slot].begin() + col2, uint8_t{' '});
        std::fill(looks_[slot].begin() + (col1 - 1), looks_[slot].begin() + col2, fill);
    }

    // Rows top..bottom, columns col1..col2, one row up (dir +1) or down
    // (-1); the row that comes in is erased with fill. Whole rows move as
    // row references, characters and looks together.
    void Scroll(int col1, int top, int col2, int bottom, int dir, CellAttr fill) {
        if (col1 == 1 && col2 == kScreenCols) {
            Rotate(top, bottom, dir);
        } else if (dir > 0) {
            for (int r = top; r < bottom; ++r) CopyCells(r + 1, r, col1, col2);
        } else {
            for (int r = bottom; r > top; --r) CopyCells(r - 1, r, col1, col2);
        }
        Erase(dir > 0 ? bottom : top, col1, col2, fill);
    }

private:
    void CopyCells(int fromRow, int toRow, int col1, int col2) {
        const int from = map_[fromRow - 1], to = map_[toRow - 1];
        std::copy(chars_[from].begin() + (col1 - 1), chars_[from].begin() + col2, chars_[to].begin() + (col1 - 1));
        std::copy(looks_[from].begin() + (col1 - 1), looks_[from].begin() + col2, looks_[to].begin() + (col1 - 1));
    }

    // Rotates the slots of rows top..bottom by one: dir +1 moves every row up
    // (the top slot comes out at the bottom), -1 moves them down.
    void Rotate(int top, int bottom, int dir) {
        if (top >= bottom) return;
        if (dir > 0) {
            const uint8_t first = map_[top - 1];
            for (int r = top; r < bottom; ++r) map_[r - 1] = map_[r];
            map_[bottom - 1] = first;
        } else {
            const uint8_t last = map_[bottom - 1];
            for (int r = bottom; r > top; --r) map_[r - 1] = map_[r - 2];
            map_[top - 1] = last;
        }
    }

    // The row a scroll brings in, once per scrolled line: eight looks a
    // store, where the compiler's loop stored one at a time.
    void EraseWholeRow(int slot, CellAttr fill) {
        using Piece = CellAttr __attribute__((vector_size(16)));
        static_assert(kScreenCols * sizeof(CellAttr) % sizeof(Piece) == 0);
        Piece p = {};  // every lane is set below; the braces keep GCC -O1 from seeing it unset
        for (int i = 0; i < 8; ++i) p[i] = fill;
        CellAttr* looks = looks_[slot].data();
#pragma GCC unroll 10
        for (size_t at = 0; at < kScreenCols; at += 8) std::memcpy(looks + at, &p, sizeof p);
        std::memset(chars_[slot].data(), ' ', kScreenCols);
    }
};

}  // namespace vex

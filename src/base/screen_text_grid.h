// The screen's characters, row by row, with rows that scroll by reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/terminal_types.h"

namespace vex {

// The character copy of the screen: 24 rows of 80 bytes, row-major. Rows are
// reached through a map so that scrolling moves row references, not bytes;
// the text layer scrolls its cell model with the same map.
class ScreenTextGrid {
public:
    ScreenTextGrid() {
        for (int r = 0; r < kScreenRows; ++r) map_[r] = static_cast<uint8_t>(r);
        for (auto& row : rows_) row.fill(0);
    }
    // col and row are 1-based.
    uint8_t At(int col, int row) const { return rows_[map_[row - 1]][col - 1]; }
    uint8_t& At(int col, int row) { return rows_[map_[row - 1]][col - 1]; }
    const uint8_t* Row(int row) const { return rows_[map_[row - 1]].data(); }
    uint8_t* Row(int row) { return rows_[map_[row - 1]].data(); }
    // The physical slot behind a screen row; the text layer keys its cells by it.
    int Slot(int row) const { return map_[row - 1]; }
    uint8_t* SlotRow(int slot) { return rows_[slot].data(); }
    // Rotates the slots of rows top..bottom by one: dir +1 moves every row up
    // (the top slot comes out at the bottom), -1 moves them down.
    void Rotate(int top, int bottom, int dir) {
        if (top >= bottom) return;
        if (dir > 0) {
            uint8_t first = map_[top - 1];
            for (int r = top; r < bottom; ++r) map_[r - 1] = map_[r];
            map_[bottom - 1] = first;
        } else {
            uint8_t last = map_[bottom - 1];
            for (int r = bottom; r > top; --r) map_[r - 1] = map_[r - 2];
            map_[top - 1] = last;
        }
    }
    // The screen as 24 x 80 bytes in screen order.
    std::string Flat() const {
        std::string s;
        s.reserve(kScreenRows * kScreenCols);
        for (int r = 1; r <= kScreenRows; ++r) s.append(reinterpret_cast<const char*>(Row(r)), kScreenCols);
        return s;
    }

private:
    std::array<uint8_t, kScreenRows> map_;
    std::array<std::array<uint8_t, kScreenCols>, kScreenRows> rows_;
};

}  // namespace vex

// The rows that scrolled off the top of the whole screen, oldest first, each
// with its characters and the look of every cell. A ring of a fixed number
// of rows allocated when the capacity is set: a push copies one row and
// allocates nothing, so it may sit on the receive path. GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/terminal_state.h"
#include "model/text_layer.h"

namespace vex {

// How many rows a new terminal keeps.
constexpr int kDefaultScrollbackLines = 10000;

class ScrollbackHistory {
public:
    struct Row {
        std::array<uint8_t, kScreenCols> chars;
        std::array<CellAttr, kScreenCols> attrs;
    };

    ScrollbackHistory() { SetCapacity(kDefaultScrollbackLines); }

    // A new ring of n rows (0: nothing is kept); what it held is dropped.
    // Untouched rows cost no memory until the history reaches them.
    void SetCapacity(int n);
    int Capacity() const { return capacity_; }

    void Push(const uint8_t* chars, const CellAttr* attrs) {
        if (capacity_ == 0) return;
        Row& r = rows_[static_cast<size_t>(pushed_ % static_cast<uint64_t>(capacity_))];
        std::copy(chars, chars + kScreenCols, r.chars.begin());
        std::copy(attrs, attrs + kScreenCols, r.attrs.begin());
        ++pushed_;
    }

    // Rows held, at most the capacity.
    int Size() const { return static_cast<int>(pushed_ < static_cast<uint64_t>(capacity_) ? pushed_ : capacity_); }
    // Every row ever pushed; row number n (0-based, counted over the whole
    // run) is held while Pushed() - Size() <= n < Pushed().
    uint64_t Pushed() const { return pushed_; }
    uint64_t FirstHeld() const { return pushed_ - static_cast<uint64_t>(Size()); }
    // Row number n, which must be held.
    const Row& At(uint64_t n) const { return rows_[static_cast<size_t>(n % static_cast<uint64_t>(capacity_))]; }

    void Clear() { pushed_ = 0; }

private:
    std::unique_ptr<Row[]> rows_;
    int capacity_ = 0;
    uint64_t pushed_ = 0;
};

}  // namespace vex

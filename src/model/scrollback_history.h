// The rows that scrolled off the top of the whole screen, oldest first, each
// with its characters and the look of every cell. A ring of a fixed number
// of rows allocated when the capacity is set: a push copies one row and
// allocates nothing, so it may sit on the receive path. GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/terminal_types.h"
#include "render/text_layer.h"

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
        Row& r = rows_[static_cast<size_t>(next_)];
        CopyInline<sizeof r.chars>(r.chars.data(), chars);
        CopyInline<sizeof r.attrs>(r.attrs.data(), attrs);
        if (++next_ == capacity_) next_ = 0;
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

    void Clear() {
        pushed_ = 0;
        next_ = 0;
    }

private:
    // A copy of a size known here, in 16-byte pieces the compiler keeps
    // inline: a library call per row would cost as much as the copy.
    template <size_t N>
    static void CopyInline(void* dst, const void* src) {
        static_assert(N % 16 == 0);
        using Piece = long long __attribute__((vector_size(16)));
        auto* d = static_cast<unsigned char*>(dst);
        const auto* s = static_cast<const unsigned char*>(src);
#pragma GCC unroll 16
        for (size_t i = 0; i < N; i += 16) {
            Piece p;
            std::memcpy(&p, s + i, 16);
            std::memcpy(d + i, &p, 16);
        }
    }

    std::unique_ptr<Row[]> rows_;
    int capacity_ = 0;
    uint64_t pushed_ = 0;
    int next_ = 0;  // the slot the next push fills
};

}  // namespace vex

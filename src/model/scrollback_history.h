// The rows that scrolled off the top of the whole screen, oldest first, each
// with its characters and the look of every cell. Kept compact, so a deep
// history costs what its rows hold: a row's text without its trailing
// blanks and its looks as runs, back to back in blocks of a fixed size. The
// ring of blocks grows as it fills and, once full, reuses the block its
// oldest rows leave, so a push allocates nothing in the steady state and
// may sit on the receive path. GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "base/terminal_types.h"
#include "base/screen_text_grid.h"

namespace vex {

// How many rows a new terminal keeps.
constexpr int kDefaultScrollbackLines = 10000;

class ScrollbackHistory {
public:
    // One row as it was on the screen.
    struct Row {
        std::array<uint8_t, kScreenCols> chars;
        std::array<CellAttr, kScreenCols> attrs;
    };

    ScrollbackHistory() { SetCapacity(kDefaultScrollbackLines); }
    ~ScrollbackHistory();
    ScrollbackHistory(const ScrollbackHistory&) = delete;
    ScrollbackHistory& operator=(const ScrollbackHistory&) = delete;

    // Room for n rows (0: nothing is kept); what it held is dropped.
    void SetCapacity(int n);
    int Capacity() const { return capacity_; }

    void Push(const uint8_t* chars, const CellAttr* attrs);

    // Rows held, at most the capacity.
    int Size() const { return static_cast<int>(pushed_ < static_cast<uint64_t>(capacity_) ? pushed_ : capacity_); }
    // Every row ever pushed; row number n (0-based, counted over the whole
    // run) is held while Pushed() - Size() <= n < Pushed().
    uint64_t Pushed() const { return pushed_; }
    uint64_t FirstHeld() const { return pushed_ - static_cast<uint64_t>(Size()); }
    // Row number n, which must be held, as it was on the screen.
    Row At(uint64_t n) const;
    // Row n's characters up to its trailing blanks (NULs or spaces); the
    // rest of the row is that blank. Valid until the next push.
    std::string_view Text(uint64_t n) const;
    // Text(n) for the rows from..to-1 in order, at a sequential read's cost.
    template <class Each>
    void ForEachText(uint64_t from, uint64_t to, Each each) const;

    // Changes whenever row numbers start again (Clear, SetCapacity), so a
    // reader's copy of a numbered row knows it is stale.
    uint64_t Generation() const { return generation_; }
    // The memory the rows take, blocks and their index.
    size_t BytesHeld() const;

    void Clear();

private:
    struct Block;
    // The block that holds row n, and where n starts in it.
    size_t BlockOf(uint64_t n) const;
    static const uint8_t* Find(const Block& block, uint64_t n);
    static const uint8_t* Next(const uint8_t* row);
    Block& BlockWithRoom();
    void DropExpiredBlocks();

    std::deque<std::unique_ptr<Block>> blocks_;  // oldest first, rows in order
    std::unique_ptr<Block> spare_;               // the last block its rows left, for reuse
    int capacity_ = 0;
    uint64_t pushed_ = 0;
    uint64_t generation_ = 0;
};

// A row as stored: a head of two bytes (the text's length with the blank it
// was trimmed of in the top bit, then the number of runs, 0 for the looks in
// full), the text, then the runs (each look, then each run's length but the
// last's) or the 80 looks.
struct ScrollbackHistory::Block {
    static constexpr size_t kBytes = 60 * 1024;
    // The most one row takes: the head, 80 characters, 80 looks in full.
    static constexpr size_t kMaxRow = 2 + kScreenCols + 2 * kScreenCols;
    // Every 16th row's offset; a row takes at least 4 bytes.
    static constexpr size_t kMarkEvery = 16;
    uint64_t first = 0;  // the number of its first row
    uint32_t count = 0;  // rows in it
    uint32_t used = 0;   // bytes of them
    std::array<uint16_t, kBytes / 4 / kMarkEvery + 1> marks;
    std::array<uint8_t, kBytes> bytes;
};

inline const uint8_t* ScrollbackHistory::Next(const uint8_t* row) {
    const size_t length = row[0] & 0x7F, runs = row[1];
    return row + 2 + length + (runs ? 3 * runs - 1 : 2 * kScreenCols);
}

template <class Each>
void ScrollbackHistory::ForEachText(uint64_t from, uint64_t to, Each each) const {
    if (from >= to) return;
    size_t b = BlockOf(from);
    const uint8_t* row = Find(*blocks_[b], from);
    uint64_t blockEnd = blocks_[b]->first + blocks_[b]->count;
    for (uint64_t n = from; n < to; ++n) {
        if (n == blockEnd) {
            ++b;
            row = blocks_[b]->bytes.data();
            blockEnd = blocks_[b]->first + blocks_[b]->count;
        }
        each(n, std::string_view(reinterpret_cast<const char*>(row + 2), row[0] & 0x7F));
        row = Next(row);
    }
}

}  // namespace vex

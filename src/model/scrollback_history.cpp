#include "model/scrollback_history.h"

#include <algorithm>
#include <cstring>

namespace vex {

namespace {

constexpr uint8_t kSpaceTrimmed = 0x80;  // in the head's first byte: the trimmed blank is a space, else NUL
// Past this many runs the looks in full take less room.
constexpr int kMaxRuns = (2 * kScreenCols + 1) / 3;

}  // namespace

ScrollbackHistory::~ScrollbackHistory() = default;

void ScrollbackHistory::SetCapacity(int n) {
    capacity_ = n > 0 ? n : 0;
    Clear();
    spare_.reset();
}

void ScrollbackHistory::Clear() {
    pushed_ = 0;
    ++generation_;
    blocks_.clear();
}

size_t ScrollbackHistory::BytesHeld() const {
    return (blocks_.size() + (spare_ ? 1 : 0)) * sizeof(Block) + blocks_.size() * sizeof(blocks_[0]);
}

ScrollbackHistory::Block& ScrollbackHistory::BlockWithRoom() {
    if (!blocks_.empty()) {
        Block& last = *blocks_.back();
        if (last.used + Block::kMaxRow <= Block::kBytes) return last;
    }
    // Default-initialised, not zeroed: only the bytes rows take are touched.
    std::unique_ptr<Block> b = spare_ ? std::move(spare_) : std::unique_ptr<Block>(new Block);
    b->first = pushed_;
    b->count = 0;
    b->used = 0;
    blocks_.push_back(std::move(b));
    return *blocks_.back();
}

void ScrollbackHistory::Push(const uint8_t* chars, const CellAttr* attrs) {
    if (capacity_ == 0) return;
    Block& b = BlockWithRoom();
    if (b.count % Block::kMarkEvery == 0) b.marks[b.count / Block::kMarkEvery] = static_cast<uint16_t>(b.used);
    uint8_t* out = b.bytes.data() + b.used;

    // The text up to its trailing blanks, when the row ends in a blank.
    const uint8_t blank = chars[kScreenCols - 1];
    size_t length = kScreenCols;
    if (blank == 0 || blank == ' ')
        while (length > 0 && chars[length - 1] == blank) --length;
    out[0] = static_cast<uint8_t>(length | (blank == ' ' ? kSpaceTrimmed : 0));
    std::memcpy(out + 2, chars, length);
    uint8_t* looks = out + 2 + length;

    // The looks as runs: each run's look, then the lengths of all but the last.
    int runs = 0;
    uint8_t lengths[kScreenCols];
    for (int c = 0; c < kScreenCols;) {
        const CellAttr a = attrs[c];
        int e = c + 1;
        while (e < kScreenCols && attrs[e] == a) ++e;
        if (runs < kMaxRuns) std::memcpy(looks + 2 * runs, &a, 2);
        lengths[runs++] = static_cast<uint8_t>(e - c);
        c = e;
    }
    if (runs <= kMaxRuns) {
        std::memcpy(looks + 2 * runs, lengths, static_cast<size_t>(runs - 1));
        out[1] = static_cast<uint8_t>(runs);
    } else {
        std::memcpy(looks, attrs, 2 * kScreenCols);
        out[1] = 0;
    }
    b.used = static_cast<uint32_t>(Next(out) - b.bytes.data());
    ++b.count;
    ++pushed_;
    DropExpiredBlocks();
}

void ScrollbackHistory::DropExpiredBlocks() {
    const uint64_t first = FirstHeld();
    while (blocks_.size() > 1 && blocks_.front()->first + blocks_.front()->count <= first) {
        spare_ = std::move(blocks_.front());
        blocks_.pop_front();
    }
}

size_t ScrollbackHistory::BlockOf(uint64_t n) const {
    // The last block whose first row is at most n.
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), n,
                               [](uint64_t row, const std::unique_ptr<Block>& b) { return row < b->first; });
    return static_cast<size_t>(it - blocks_.begin()) - 1;
}

const uint8_t* ScrollbackHistory::Find(const Block& block, uint64_t n) {
    const uint64_t k = n - block.first;
    const uint8_t* row = block.bytes.data() + block.marks[k / Block::kMarkEvery];
    for (uint64_t i = k - k % Block::kMarkEvery; i < k; ++i) row = Next(row);
    return row;
}

std::string_view ScrollbackHistory::Text(uint64_t n) const {
    const uint8_t* row = Find(*blocks_[BlockOf(n)], n);
    return {reinterpret_cast<const char*>(row + 2), static_cast<size_t>(row[0] & 0x7F)};
}

ScrollbackHistory::Row ScrollbackHistory::At(uint64_t n) const {
    const uint8_t* row = Find(*blocks_[BlockOf(n)], n);
    Row r;
    const size_t length = row[0] & 0x7F, runs = row[1];
    std::memcpy(r.chars.data(), row + 2, length);
    std::fill(r.chars.begin() + static_cast<ptrdiff_t>(length), r.chars.end(), (row[0] & kSpaceTrimmed) ? ' ' : 0);
    const uint8_t* looks = row + 2 + length;
    if (runs == 0) {
        std::memcpy(r.attrs.data(), looks, 2 * kScreenCols);
        return r;
    }
    const uint8_t* lengths = looks + 2 * runs;
    size_t c = 0;
    for (size_t i = 0; i < runs; ++i) {
        CellAttr a;
        std::memcpy(&a, looks + 2 * i, 2);
        const size_t e = i + 1 < runs ? c + lengths[i] : kScreenCols;
        std::fill(r.attrs.begin() + static_cast<ptrdiff_t>(c), r.attrs.begin() + static_cast<ptrdiff_t>(e), a);
        c = e;
    }
    return r;
}

}  // namespace vex

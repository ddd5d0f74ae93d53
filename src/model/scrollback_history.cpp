#include "model/scrollback_history.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The cells where a row's look changes: bit i (of 79) set when cell i+1
// looks unlike cell i. Sixteen bytes at a time where the processor has
// them: a push sits on the receive path, once per scrolled line.
struct LookChanges {
    uint64_t low = 0, high = 0;  // bits 0..63 and 64..78
};

LookChanges FindLookChanges(const CellAttr* attrs) {
    LookChanges c;
#if defined(__SSE2__)
    auto differs = [attrs](int at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(attrs + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(attrs + at + 1));
        const __m128i same = _mm_cmpeq_epi16(x, y);
        return static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(same, same)) & 0xFF);
    };
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) c.low |= differs(8 * k) << (8 * k);
    c.high = differs(64);
    // The last eight pairs, 71..78, overlapping the one before.
    c.high |= differs(71) << 7;
#else
    for (int i = 0; i < kScreenCols - 1; ++i)
        if (attrs[i] != attrs[i + 1]) (i < 64 ? c.low : c.high) |= uint64_t{1} << (i & 63);
#endif
    return c;
}

// Where a row's text ends: the cells after it are all the row's last
// byte, a NUL or a space; any other last byte keeps all 80.
size_t TextLength(const uint8_t* chars, uint8_t blank) {
    if (blank != 0 && blank != ' ') return kScreenCols;
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi8(static_cast<char>(blank));
    for (int at = kScreenCols - 16; at >= 0; at -= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, b))) & 0xFFFF;
        if (other) return static_cast<size_t>(at + 32 - __builtin_clz(other));
    }
    return 0;
#else
    size_t length = kScreenCols;
    while (length > 0 && chars[length - 1] == blank) --length;
    return length;
#endif
}

}  // namespace

void ScrollbackHistory::Push(const uint8_t* chars, const CellAttr* attrs) {
    if (capacity_ == 0) return;
    Block& b = BlockWithRoom();
    if (b.count % Block::kMarkEvery == 0) b.marks[b.count / Block::kMarkEvery] = static_cast<uint16_t>(b.used);
    uint8_t* out = b.bytes.data() + b.used;

    // The text up to its trailing blanks. The block has room for a whole
    // row, so all 80 bytes go in one fixed-size copy.
    const uint8_t blank = chars[kScreenCols - 1];
    const size_t length = TextLength(chars, blank);
    out[0] = static_cast<uint8_t>(length | (blank == ' ' ? kSpaceTrimmed : 0));
    std::memcpy(out + 2, chars, kScreenCols);
    uint8_t* looks = out + 2 + length;

    // The looks as runs: each run's look, then the lengths of all but the
    // last. The changes are few in most rows, so they are walked bit by bit.
    const LookChanges changes = FindLookChanges(attrs);
    uint8_t starts[kScreenCols];  // the first cell of every run but the first
    int more = 0;
    for (uint64_t bits = changes.low; bits; bits &= bits - 1)
        starts[more++] = static_cast<uint8_t>(__builtin_ctzll(bits) + 1);
    for (uint64_t bits = changes.high; bits; bits &= bits - 1)
        starts[more++] = static_cast<uint8_t>(__builtin_ctzll(bits) + 65);
    const int runs = more + 1;
    if (runs <= kMaxRuns) {
        uint8_t* lengths = looks + 2 * runs;
        std::memcpy(looks, attrs, 2);
        int start = 0;
        for (int i = 0; i < more; ++i) {
            lengths[i] = static_cast<uint8_t>(starts[i] - start);
            start = starts[i];
            std::memcpy(looks + 2 * (i + 1), attrs + start, 2);
        }
        out[1] = static_cast<uint8_t>(runs);
    } else {
        std::memcpy(looks, attrs, 2 * kScreenCols);
        out[1] = 0;
    }
    b.used = static_cast<uint32_t>(Next(out) - b.bytes.data());
    ++b.count;
    ++pushed_;
    if (pushed_ > static_cast<uint64_t>(capacity_)) DropExpiredBlocks();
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

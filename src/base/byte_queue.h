// A first-in first-out queue of bytes in a fixed array: what WritePort has
// taken and the driver has not yet. A plain value owned by the terminal
// state; GUI thread only. Nothing is allocated, and a push that does not fit
// whole is refused whole, so bytes never leave out of order or in part.
//
// Every byte pushed has a number (PushedTotal before its push, counting
// from 0), and one run of them can be watched: how many of it have left, and
// whether a Clear dropped the rest. The paste watches its piece this way, so
// a port that closes with the piece half sent costs it no byte.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace vex {

template <uint32_t Capacity>
class ByteQueue {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "the index wraps with a mask");

public:
    static constexpr uint32_t kCapacity = Capacity;

    uint32_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    bool Fits(uint32_t n) const { return n <= Capacity - size_; }
    // Drops what waits; a watched run still in it is marked dropped from
    // its first byte that had not left.
    void Clear() {
        const uint64_t front = pushed_ - size_;
        if (!watchDropped_ && front < watchEnd_) {
            watchDropped_ = true;
            watchLeft_ = front > watchFirst_ ? front - watchFirst_ : 0;
        }
        head_ = size_ = 0;
    }

    // The number the next pushed byte gets.
    uint64_t PushedTotal() const { return pushed_; }
    // Watches the n bytes numbered from first on (replacing any run watched).
    void Watch(uint64_t first, uint32_t n) {
        watchFirst_ = first;
        watchEnd_ = first + n;
        watchDropped_ = false;
        watchLeft_ = 0;
    }
    // Of the watched run: how many bytes have left the queue, in order from
    // its first; and whether the rest were dropped by a Clear.
    uint64_t WatchedLeft() const {
        if (watchDropped_) return watchLeft_;
        const uint64_t front = pushed_ - size_;
        const uint64_t upTo = front < watchEnd_ ? front : watchEnd_;
        return upTo > watchFirst_ ? upTo - watchFirst_ : 0;
    }
    bool WatchedDropped() const { return watchDropped_; }

    // False, and nothing queued, when n bytes do not fit.
    bool Push(const uint8_t* bytes, uint32_t n) {
        if (!Fits(n)) return false;
        uint32_t tail = (head_ + size_) & kMask;
        const uint32_t first = n < Capacity - tail ? n : Capacity - tail;
        std::memcpy(data_.data() + tail, bytes, first);
        std::memcpy(data_.data(), bytes + first, n - first);
        size_ += n;
        pushed_ += n;
        return true;
    }
    // The oldest bytes that lie in one piece; the rest follow after a Pop.
    const uint8_t* Front(uint32_t& n) const {
        n = size_ < Capacity - head_ ? size_ : Capacity - head_;
        return data_.data() + head_;
    }
    void Pop(uint32_t n) {
        if (n > size_) n = size_;
        head_ = (head_ + n) & kMask;
        size_ -= n;
        if (size_ == 0) head_ = 0;
    }

private:
    static constexpr uint32_t kMask = Capacity - 1;
    std::array<uint8_t, Capacity> data_{};
    uint32_t head_ = 0;
    uint32_t size_ = 0;
    uint64_t pushed_ = 0;
    uint64_t watchFirst_ = 0;
    uint64_t watchEnd_ = 0;
    uint64_t watchLeft_ = 0;
    bool watchDropped_ = false;
};

}  // namespace vex

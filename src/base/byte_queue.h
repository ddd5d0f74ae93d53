// A first-in first-out queue of bytes in a fixed array: what WritePort has
// taken and the driver has not yet. A plain value owned by the terminal
// state; GUI thread only. Nothing is allocated, and a push that does not fit
// whole is refused whole, so bytes never leave out of order or in part.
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
    void Clear() { head_ = size_ = 0; }

    // False, and nothing queued, when n bytes do not fit.
    bool Push(const uint8_t* bytes, uint32_t n) {
        if (!Fits(n)) return false;
        uint32_t tail = (head_ + size_) & kMask;
        const uint32_t first = n < Capacity - tail ? n : Capacity - tail;
        std::memcpy(data_.data() + tail, bytes, first);
        std::memcpy(data_.data(), bytes + first, n - first);
        size_ += n;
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
};

}  // namespace vex

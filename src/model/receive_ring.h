// The receive ring: 65536 bytes with one slot always empty, filled by the
// port polling and drained by the receive pump, both on the GUI thread.
// No count is kept: the two ends say everything, and only the ring moves them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/terminal_types.h"

namespace vex {

class ReceiveRing {
public:
    bool Empty() const { return head_ == tail_; }
    // Bytes received and not yet interpreted: 0..65535.
    uint32_t Fill() const { return (head_ - tail_) & kRingMask; }
    // Share of the ring in use, 0..99, for the status line.
    int FillPercent() const { return static_cast<int>(std::min<uint32_t>(99, Fill() * 100u / kRingSize)); }

    // Stores one byte; drops it when the ring is full (false).
    bool Put(uint8_t b) {
        const uint32_t next = (head_ + 1) & kRingMask;
        if (next == tail_) return false;
        bytes_[head_] = b;
        head_ = next;
        return true;
    }
    // Stores as many of the n bytes as there is room for, in order, and
    // returns how many that was; the rest are the caller's to keep or drop.
    size_t PutBytes(const uint8_t* bytes, size_t n) {
        size_t i = 0;
        while (i < n && Put(bytes[i])) ++i;
        return i;
    }
    // The oldest byte, taken out; only when not Empty().
    uint8_t Take() {
        const uint8_t b = bytes_[tail_];
        tail_ = (tail_ + 1) & kRingMask;
        return b;
    }

    // The free run a read may fill in place, up to the ring's end (one slot
    // is always kept empty); Commit(n) then stores the n bytes read there.
    uint8_t* FreeRun(uint32_t& room) {
        const uint32_t free = kRingMask - Fill();
        room = std::min(free, kRingSize - head_);
        return &bytes_[head_];
    }
    void Commit(uint32_t n) { head_ = (head_ + n) & kRingMask; }

    // Discards every byte not yet interpreted; the next byte received lands
    // where the pump would have read next.
    void Clear() { head_ = tail_; }

    // Where the next byte is taken from: the count of bytes taken between two
    // reads of it is their difference, masked.
    uint32_t TakePosition() const { return tail_; }
    uint32_t PutPosition() const { return head_; }
    // Empties the ring with both ends at position: a test's way to a wrap.
    void EmptyAt(uint32_t position) { head_ = tail_ = position & kRingMask; }

private:
    std::array<uint8_t, kRingSize> bytes_{};
    uint32_t head_ = 0;  // where the next byte received goes
    uint32_t tail_ = 0;  // where the pump reads next
};

}  // namespace vex

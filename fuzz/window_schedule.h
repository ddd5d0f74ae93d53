// The order of events a window's event loop would run for one fuzz input:
// bytes arriving at the driver in deliveries of any size, the 15 ms Timer1
// (polling, break) and the 45 ms Timer2 (pump), each firing late now and
// then, and the tick counter moving between them. Everything is drawn from a
// 32-bit seed taken from the input, so an input always replays the same way.
// Used by receive_fuzz on its one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/timings.h"

namespace vex::fuzz {

// splitmix64: small, fast, and every seed gives a different sequence.
class SeedSequence {
public:
    explicit SeedSequence(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0..n-1; n > 0.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

private:
    uint64_t state_;
};

class WindowSchedule {
public:
    enum class Event { kTimer1, kTimer2 };

    explicit WindowSchedule(uint32_t seed) : seq_(seed) {
        // Per input: how large deliveries get (from single bytes to whole
        // streams), how often a timer fires late, and whether the tick
        // counter crosses its wrap during the run.
        maxSizeBits_ = seq_.Below(18);
        lateOneIn_ = 1 + seq_.Below(8);
        start_ = seq_.Below(4) == 0 ? 0xFFFFFFFFu - seq_.Below(3000) : 1000u;
        next1_ = start_ + kTimer1IntervalMs;
        next2_ = start_ + kTimer2IntervalMs;
    }

    uint32_t StartTick() const { return start_; }

    // How many of the bytes not yet delivered arrive before the next poll.
    size_t DeliverySize(size_t remaining) {
        const uint32_t bits = seq_.Below(maxSizeBits_ + 1);
        const size_t n = seq_.Next() % ((size_t{1} << bits) + 1);
        return std::min(n, remaining);
    }

    // The next timer to fire and the tick it fires at: its due time, or now
    // when the last handler overran it (a late timer fires at once).
    Event NextEvent(uint32_t now, uint32_t& at) {
        const bool first = static_cast<int32_t>(next1_ - next2_) <= 0;
        uint32_t& due = first ? next1_ : next2_;
        at = static_cast<int32_t>(due - now) > 0 ? due : now;
        due = at + (first ? kTimer1IntervalMs : kTimer2IntervalMs) + Lateness();
        return first ? Event::kTimer1 : Event::kTimer2;
    }

private:
    uint32_t Lateness() { return seq_.Below(lateOneIn_) == 0 ? seq_.Below(120) : 0; }

    SeedSequence seq_;
    uint32_t maxSizeBits_ = 0;
    uint32_t lateOneIn_ = 1;
    uint32_t start_ = 0;
    uint32_t next1_ = 0, next2_ = 0;
};

}  // namespace vex::fuzz

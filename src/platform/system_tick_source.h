// Milliseconds of the monotonic clock, truncated to 32 bits, stepping every
// kStepMs like a system tick counter. A small thread keeps the count, so a
// read is one load: the receive pump reads it often, and a clock call there
// would cost a good share of the per-byte budget.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "seams/tick_source.h"

namespace vex {

class SystemTickSource final : public TickSource {
public:
    static constexpr int kStepMs = 10;

    SystemTickSource();
    ~SystemTickSource() override;
    SystemTickSource(const SystemTickSource&) = delete;
    SystemTickSource& operator=(const SystemTickSource&) = delete;

    uint32_t GetTickCount() override { return tick_.load(std::memory_order_relaxed); }

    // The monotonic clock read now, in milliseconds.
    static uint32_t ReadClock();

private:
    std::atomic<uint32_t> tick_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread ticker_;
};

}  // namespace vex

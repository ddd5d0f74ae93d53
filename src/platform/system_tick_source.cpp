#include "platform/system_tick_source.h"

#include <time.h>

#include <chrono>

namespace vex {

uint32_t SystemTickSource::ReadClock() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

SystemTickSource::SystemTickSource() : tick_(ReadClock()) {
    ticker_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(kStepMs), [this] { return stop_; }))
            tick_.store(ReadClock(), std::memory_order_relaxed);
    });
}

SystemTickSource::~SystemTickSource() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    ticker_.join();
}

}  // namespace vex

// A wake-up one thread gives another: rings counted under a lock, so a
// waiter that read the count before it waits misses none. For a thread
// that has nothing to do until told, where a timed look would wake it for
// nothing most of the time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vex {

class Doorbell {
public:
    void Ring() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++rings_;
        }
        rung_.notify_all();
    }
    uint64_t Rings() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return rings_;
    }
    // Waits until a ring after the seen-th one, or done() holds (read under
    // the lock, so a ring after it is set is not missed), or, for a period
    // of zero or more, the period has passed. Returns the rings so far.
    template <class Done>
    uint64_t WaitPast(uint64_t seen, Done done, std::chrono::milliseconds period) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto rung = [&] { return rings_ != seen || done(); };
        if (period.count() < 0)
            rung_.wait(lock, rung);
        else
            rung_.wait_for(lock, period, rung);
        return rings_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable rung_;
    uint64_t rings_ = 0;
};

}  // namespace vex

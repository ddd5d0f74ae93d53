// The system tick counter: milliseconds, 32 bits, wrapping. Every "time since"
// in the terminal goes through Elapsed() of a tick from here. Read on the GUI
// thread; tests inject a ManualTickSource to step time and cross the wrap.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vex {

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t GetTickCount() = 0;
};

// Milliseconds of the monotonic clock, truncated to 32 bits, stepping every
// kStepMs like a system tick counter. A small thread keeps the count, so a
// read is one load: the receive pump reads it before every byte, and a clock
// call there would cost a good share of the per-byte budget.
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

// A counter that moves only when told to; optionally advances by a fixed
// step on every read, which lets a test run a time budget out.
class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(uint32_t start = 0) : now_(start) {}
    uint32_t GetTickCount() override {
        uint32_t t = now_;
        now_ += step_;
        return t;
    }
    void Set(uint32_t t) { now_ = t; }
    void Advance(uint32_t ms) { now_ += ms; }
    void SetStepPerRead(uint32_t ms) { step_ = ms; }
    uint32_t Now() const { return now_; }

private:
    uint32_t now_;
    uint32_t step_ = 0;
};

// Milliseconds since tick t, unsigned, so it stays right across the wrap.
inline uint32_t Elapsed(TickSource& ticks, uint32_t t) { return ticks.GetTickCount() - t; }

}  // namespace vex

// The calendar clock, for the times people read: the log's line stamps and
// the hex view's wall-clock column. Everything that measures time uses the
// tick counter instead; this clock may jump when the system's is set. Read on
// the GUI thread; the window uses the system's clock, tests a manual one.
#pragma once

#include <cstdint>

namespace vex {

class WallClock {
public:
    virtual ~WallClock() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual int64_t NowMs() = 0;
};

// No calendar: always the epoch's first millisecond.
class EpochClock final : public WallClock {
public:
    int64_t NowMs() override { return 0; }
};

// A calendar that moves only when told (tests).
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(int64_t ms = 0) : ms_(ms) {}
    int64_t NowMs() override { return ms_; }
    void Set(int64_t ms) { ms_ = ms; }
    void Advance(int64_t ms) { ms_ += ms; }

private:
    int64_t ms_;
};

}  // namespace vex

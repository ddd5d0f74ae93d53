#include "session/receive_schedule.h"

#include "base/timings.h"
#include "model/terminal.h"
#include "session/receive_pump.h"

namespace vex {

void ReceiveSchedule::FrameTick(Terminal& t) {
    const uint32_t start = t.Now();
    frameStart_ = start;
    Timer2Timer(t);
    used_ = t.Elapsed(start);
}

bool ReceiveSchedule::BytesArrived(Terminal& t) {
    // Frames follow the clock, not the tick: the pump's timer sleeps while
    // idle, and a slice may be the first work of a new frame.
    if (t.Elapsed(frameStart_) >= static_cast<uint32_t>(kTimer2IntervalMs)) {
        frameStart_ = t.Now();
        used_ = 0;
    }
    if (used_ >= kPumpBudgetMs) return false;
    const uint32_t start = t.Now();
    Timer2Timer(t, kPumpBudgetMs - used_);
    used_ += t.Elapsed(start);
    return true;
}

uint32_t ReceiveSchedule::UntilNextFrame(Terminal& t) const {
    const uint32_t into = t.Elapsed(frameStart_);
    const uint32_t frame = static_cast<uint32_t>(kTimer2IntervalMs);
    return into >= frame ? 0 : frame - into;
}

}  // namespace vex

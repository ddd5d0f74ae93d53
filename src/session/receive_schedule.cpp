#include "session/receive_schedule.h"

#include "base/timings.h"
#include "model/terminal.h"
#include "session/receive_pump.h"

namespace vex {

void ReceiveSchedule::FrameTick(Terminal& t) {
    const uint32_t start = t.Now();
    Timer2Timer(t);
    used_ = t.Elapsed(start);
}

bool ReceiveSchedule::BytesArrived(Terminal& t) {
    if (used_ >= kPumpBudgetMs) return false;
    const uint32_t start = t.Now();
    Timer2Timer(t, kPumpBudgetMs - used_);
    used_ += t.Elapsed(start);
    return true;
}

}  // namespace vex

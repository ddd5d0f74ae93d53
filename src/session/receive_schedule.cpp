#include "session/receive_schedule.h"

#include "base/timings.h"
#include "model/terminal.h"
#include "serial/rx_ring.h"
#include "session/receive_pump.h"

namespace vex {

SliceOutcome ReceiveSchedule::Slice(Terminal& t) {
    TerminalState& s = t.st;
    const uint32_t tailBefore = s.RxTail;
    const bool message = !s.CommErrorText.Empty();
    Timer2Timer(t, kPumpSliceMs);
    SliceOutcome out;
    // The pump refills an empty ring from the port while online, so an
    // empty ring after the slice means the port had nothing more either.
    out.dry = s.RxHead == s.RxTail;
    // Counted modulo the ring: a slice that took a whole ring and a few
    // bytes more reads as a trickle, which costs one short batching wait.
    const uint32_t taken = (s.RxTail - tailBefore) & kRingMask;
    out.tookBytes = message || s.RxTail != tailBefore;
    out.trickle = out.dry && taken < kTrickleBytes;
    return out;
}

uint32_t ReceiveSchedule::PaintDelay(Terminal& t, bool dry) const {
    if (!painted_) return 0;
    const uint32_t frame = dry ? kFrameMs : static_cast<uint32_t>(kBusyFrameMs);
    const uint32_t since = t.Elapsed(paintedAt_);
    return since >= frame ? 0 : frame - since;
}

void ReceiveSchedule::Painted(Terminal& t) {
    paintedAt_ = t.Now();
    painted_ = true;
}

}  // namespace vex

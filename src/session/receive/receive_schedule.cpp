#include "session/receive/receive_schedule.h"

#include <algorithm>

#include "base/timings.h"
#include "model/terminal.h"
#include "session/receive/receive_pump.h"

namespace vex {

SliceOutcome ReceiveSchedule::Slice(Terminal& t) {
    const uint32_t tailBefore = t.rx.TakePosition();
    const bool message = !t.link.CommErrorText.Empty();
    Timer2Timer(t, kPumpSliceMs, kPumpSliceBytes);
    SliceOutcome out;
    // The pump refills an empty ring from the port while online, so an
    // empty ring after the slice means the port had nothing more either.
    out.dry = t.rx.Empty();
    // Counted modulo the ring: a slice that took a whole ring and a few
    // bytes more reads as a few bytes, which costs at most one short wait.
    const uint32_t taken = (t.rx.TakePosition() - tailBefore) & kRingMask;
    out.taken = taken;
    out.tookBytes = message || t.rx.TakePosition() != tailBefore;
    if (taken > 0) {
        const bool few = taken < kTrickleBytes;
        out.trickle = out.dry && few && fewBefore_;
        fewBefore_ = few;
    }
    return out;
}

uint32_t ReceiveSchedule::FrameLeft(Terminal& t) const {
    const uint32_t since = t.Elapsed(paintedAt_);
    return !painted_ || since >= frameMs_ ? 0 : frameMs_ - since;
}

uint32_t ReceiveSchedule::PaintDelay(Terminal& t, const SliceOutcome& out) {
    if (!out.tookBytes) return kNoPaint;
    const uint32_t now = t.Now();
    // The first bytes after a frame's silence are output after a pause.
    pause_ = !tookAny_ || now - bytesAt_ >= kFrameMs;
    bytesAt_ = now;
    tookAny_ = true;
    streaming_ = false;
    if (pause_) {
        const uint32_t since = t.Elapsed(paintedAt_);
        return !painted_ || since >= kFrameMs ? 0 : kFrameMs - since;
    }
    // Output that goes on: a stream empties the port in small pieces, a
    // flood fills slices or drains a driver buffer each time.
    const bool stream = out.dry && out.taken < kFloodBytes;
    streaming_ = stream;
    frameMs_ = stream ? kStreamFrameMs : static_cast<uint32_t>(kBusyFrameMs);
    quietMs_ = stream ? kStreamQuietMs : kQuietMs;
    const uint32_t left = FrameLeft(t);
    return out.dry ? std::min(left, quietMs_) : left;
}

uint32_t ReceiveSchedule::ListenDelay(const SliceOutcome& out) const {
    if (out.trickle) return static_cast<uint32_t>(kTrickleBatchMs);
    return out.tookBytes && out.dry && streaming_ ? static_cast<uint32_t>(kStreamListenMs) : 0;
}

uint32_t ReceiveSchedule::PaintTimerDelay(Terminal& t) const {
    const uint32_t quiet = t.Elapsed(bytesAt_);
    const uint32_t left = FrameLeft(t);
    if (pause_ || left == 0 || quiet >= quietMs_) return 0;
    return std::min(left, quietMs_ - quiet);
}

void ReceiveSchedule::Painted(Terminal& t) {
    paintedAt_ = t.Now();
    painted_ = true;
}

}  // namespace vex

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

uint32_t ReceiveSchedule::FrameLeft(uint32_t now) const {
    const uint32_t since = now - paintedAt_;
    return !painted_ || since >= frameMs_ ? 0 : frameMs_ - since;
}

uint32_t ReceiveSchedule::PaintDelay(uint32_t now, const SliceOutcome& out) {
    if (!out.tookBytes) return kNoPaint;
    // The first bytes after a frame's silence are output after a pause.
    pause_ = !tookAny_ || now - bytesAt_ >= kFrameMs;
    bytesAt_ = now;
    tookAny_ = true;
    streaming_ = false;
    if (pause_) {
        const uint32_t since = now - paintedAt_;
        return !painted_ || since >= kFrameMs ? 0 : kFrameMs - since;
    }
    // Output that goes on: a stream empties the port in small pieces, a
    // flood fills slices or drains a driver buffer each time.
    const bool stream = out.dry && out.taken < kFloodBytes;
    streaming_ = stream;
    frameMs_ = stream ? kStreamFrameMs : static_cast<uint32_t>(kBusyFrameMs);
    quietMs_ = stream ? kStreamQuietMs : kQuietMs;
    const uint32_t left = FrameLeft(now);
    return out.dry ? std::min(left, quietMs_) : left;
}

uint32_t ReceiveSchedule::ListenDelay(const SliceOutcome& out) const {
    if (out.trickle) return static_cast<uint32_t>(kTrickleBatchMs);
    return out.tookBytes && out.dry && streaming_ ? static_cast<uint32_t>(kStreamListenMs) : 0;
}

uint32_t ReceiveSchedule::PaintTimerDelay(uint32_t now, uint32_t waitedMs) const {
    const uint32_t quiet = std::max(now - bytesAt_, waitedMs);
    const uint32_t left = FrameLeft(now);
    if (pause_ || left == 0 || quiet >= quietMs_) return 0;
    return std::min(left, quietMs_ - quiet);
}

void ReceiveSchedule::Painted(uint32_t now) {
    paintedAt_ = now;
    painted_ = true;
}

}  // namespace vex

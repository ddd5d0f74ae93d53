#include "serial/break_signal.h"

#include "model/link_state.h"

namespace vex {

namespace {

constexpr int32_t kBreakEndMs = 200;

void SetBreak(const LinkState& link, SerialDevice& device, bool on) {
    const SerialDevice::Handle h = link.CommHandle.load();
    if (h == SerialDevice::kInvalidHandle) return;
    try {
        device.SetBreak(h, on);
    } catch (...) {
        // The break is best effort; a line that cannot do it still works.
    }
}

}  // namespace

void RequestBreak(LinkState& link) { link.BreakTimer = 0; }

void BreakStep(LinkState& link, SerialDevice& device) {
    int32_t& timer = link.BreakTimer;
    if (timer == -1) return;
    if (timer == 0) SetBreak(link, device, true);
    timer += kTimer1IntervalMs;
    if (timer > kBreakEndMs) {
        SetBreak(link, device, false);
        timer = -1;
    }
}

}  // namespace vex

#include "serial/break_signal.h"

#include "model/terminal.h"

namespace vex {

namespace {

constexpr int32_t kBreakEndMs = 200;

void SetBreak(Terminal& t, bool on) {
    const SerialDevice::Handle h = t.link.CommHandle.load();
    if (h == SerialDevice::kInvalidHandle) return;
    try {
        t.io.device->SetBreak(h, on);
    } catch (...) {
        // The break is best effort; a line that cannot do it still works.
    }
}

}  // namespace

void RequestBreak(Terminal& t) { t.link.BreakTimer = 0; }

void BreakStep(Terminal& t) {
    int32_t& timer = t.link.BreakTimer;
    if (timer == -1) return;
    if (timer == 0) SetBreak(t, true);
    timer += kTimer1IntervalMs;
    if (timer > kBreakEndMs) {
        SetBreak(t, false);
        timer = -1;
    }
}

}  // namespace vex

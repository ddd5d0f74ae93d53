#include "session/status/timer1_pace.h"

#include <algorithm>

#include "base/timings.h"
#include "model/terminal.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

constexpr uint32_t kBlinkHalfMs = 500;
constexpr uint32_t kMillisecondsShown = 1000;  // below this the label counts milliseconds
constexpr uint32_t kTenthsShown = 60999;       // from here on it says ">1min"
// A sleep ends this long after the change it waits for: the tick counter is
// a coarse clock (a few ms per step), and a wake that reads it a step early
// would find nothing changed and sleep again for a whole fast tick.
constexpr uint32_t kWakeAfterChangeMs = 5;

// Until the "time since" label of tick changes (1 while it counts
// milliseconds), or 0 when it never will.
uint32_t UntilElapsedLabelChanges(uint32_t now, uint32_t tick) {
    const uint32_t e = now - tick;
    if (e < kMillisecondsShown) return 1;
    if (e >= kTenthsShown) return 0;
    return 100 - e % 100 + kWakeAfterChangeMs;
}

}  // namespace

uint32_t Timer1DelayMs(const Terminal& t, uint32_t now) {
    const LinkState& s = t.link;
    const uint32_t fast = kTimer1IntervalMs;
    if (s.BreakTimer != -1 || s.Line.DtrPulsing || t.paste.PastePos != 0 || t.listing.Phase != ListingPhase::Idle ||
        !t.rx.Empty() || !s.CommErrorText.Empty() || t.display.ShownState != s.CommState.load() || TxWaiting(t) > 0)
        return fast;
    // While a "time since" label counts tenths, the window wakes only on the
    // tenths of the newer of the two times: the older label and the blink are
    // brought up to date on those same wake-ups, late by less than a tenth
    // and always by the same amount, so the blink keeps its rhythm. Two
    // trains of changes a tenth apart would double the wake-ups.
    if (s.CommState.load() > kOffline) {
        const uint32_t newer = now - s.LastRxTick <= now - s.LastTxTick ? s.LastRxTick : s.LastTxTick;
        if (const uint32_t d = UntilElapsedLabelChanges(now, newer)) return std::max(d, fast);
    }
    return std::max(kBlinkHalfMs - now % kBlinkHalfMs + kWakeAfterChangeMs, fast);
}

}  // namespace vex

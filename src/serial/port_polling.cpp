#include "serial/port_polling.h"

#include <algorithm>

#include "model/terminal.h"
#include "serial/rx_ring.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

// The free space is at most two runs (before and after the wrap); a few more
// reads catch bytes that arrived meanwhile, and the bound keeps a peer that
// refills as fast as we read from holding the GUI thread here.
constexpr int kMaxReadsPerPoll = 4;

}  // namespace

void PollPort(Terminal& t) {
    TerminalState& s = t.st;
    for (int i = 0; i < kMaxReadsPerPoll && s.CommState.load() == kOnline; ++i) {
        const uint32_t room = kRingMask - RingCount(s);
        const uint32_t run = std::min(room, kRingSize - s.RxHead);
        if (run == 0) return;
        const uint32_t got = ReadPortInto(t, &s.RxRing[s.RxHead], run);
        s.RxHead = (s.RxHead + got) & kRingMask;
        if (got < run) return;
    }
}

}  // namespace vex

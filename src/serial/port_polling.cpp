#include "serial/port_polling.h"

#include "model/terminal.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

// The free space is at most two runs (before and after the wrap); a few more
// reads catch bytes that arrived meanwhile, and the bound keeps a peer that
// refills as fast as we read from holding the GUI thread here.
constexpr int kMaxReadsPerPoll = 4;

}  // namespace

void PollPort(Terminal& t) {
    for (int i = 0; i < kMaxReadsPerPoll && t.link.CommState.load() == kOnline; ++i) {
        uint32_t run = 0;
        uint8_t* free = t.rx.FreeRun(run);
        if (run == 0) return;
        const uint32_t got = ReadPortInto(t, free, run);
        t.rx.Commit(got);
        if (got < run) return;
    }
}

}  // namespace vex

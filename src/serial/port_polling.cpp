#include "serial/port_polling.h"

#include <algorithm>

#include "model/terminal.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

// The free space is at most two runs (before and after the wrap); a few more
// reads catch bytes that arrived meanwhile, and the bound keeps a peer that
// refills as fast as we read from holding the GUI thread here.
constexpr int kMaxReadsPerPoll = 4;

// A transfer's bytes go to its helper, as much as it has room for.
void PollIntoDivert(Terminal& t, ReceiveDivert& divert) {
    uint8_t buf[4096];
    for (int i = 0; i < kMaxReadsPerPoll && t.link.CommState.load() == kOnline; ++i) {
        const uint32_t room = std::min<uint32_t>(divert.Room(), sizeof buf);
        if (room == 0) return;
        const uint32_t got = ReadPortInto(t, buf, room);
        if (got > 0) divert.Put(buf, got);
        if (got < room) return;
    }
}

}  // namespace

void PollPort(Terminal& t) {
    if (ReceiveDivert* divert = t.link.RxDivert) return PollIntoDivert(t, *divert);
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

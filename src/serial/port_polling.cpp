#include "serial/port_polling.h"

#include "model/terminal.h"
#include "serial/rx_ring.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

// A real line cannot refill the driver this fast (4096 chunks are 1 MB per
// 15 ms tick); the cap only keeps a runaway local peer from holding the
// GUI thread in this loop for good.
constexpr int kMaxChunksPerTick = 4096;

}  // namespace

void PollPort(Terminal& t) {
    TerminalState& s = t.st;
    ShortString chunk;
    for (int i = 0; i < kMaxChunksPerTick && s.CommState.load() == kOnline && ReadPort(t, chunk); ++i)
        RingPutBytes(s, chunk.data, chunk.len);
}

}  // namespace vex

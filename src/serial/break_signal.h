// The break signal: held on the transmit line for 13 ticks of the 15 ms
// timer (nominally 195 ms). Counted in ticks, not measured time, so it needs
// no clock. GUI thread.
#pragma once

#include <cstdint>

#include "base/timings.h"
#include "model/link_state.h"
#include "seams/serial_device.h"

namespace vex {

// Asks for a break; one already on starts over and so lasts longer.
void RequestBreak(LinkState& link);

// Runs in every Timer1 tick after the polling, whatever CommState is: starts
// the break in the first tick after a request and ends it once the count
// passes 200. The device calls' results are ignored; with no port open
// nothing is called but the count still runs back to -1.
void BreakStep(LinkState& link, SerialDevice& device);

}  // namespace vex

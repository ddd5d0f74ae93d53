// The port polling of the 15 ms timer: moves everything the driver holds
// into the receive ring. GUI thread; the window's Timer1Timer calls it after
// the status labels and before the break step.
#pragma once

namespace vex {

class Terminal;

// Reads 255-byte chunks while online until the driver is empty; bytes that
// find the ring full are dropped silently. A read failure closes the port
// (message pending for the pump) and ends the loop.
void PollPort(Terminal& t);

}  // namespace vex

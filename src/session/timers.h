// What the window's timers run on each tick, headless, so a test can drive a
// terminal tick by tick and see the order of the work. The window only wires
// its QTimers (intervals in base/timings.h) to these; GUI thread.
#pragma once

namespace vex {

class Terminal;

// Timer1: the port polling into the ring, what waits to be written to the
// driver, then the break timing.
void Timer1Timer(Terminal& t);

}  // namespace vex

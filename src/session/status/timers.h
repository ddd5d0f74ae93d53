// What the window's timers run on each tick, headless, so a test can drive a
// terminal tick by tick and see the order of the work. The window only wires
// its QTimers (intervals in base/timings.h) to these; GUI thread.
#pragma once

namespace vex {

class Terminal;
struct StatusView;

// Timer1, in this order: the blink, caption and status labels into view
// (so they show the state before this tick's polling), the trace window's
// status, the port polling into the ring, what waits to be written to the
// driver, the break timing, the end of a DTR pulse, then the modem lines
// (read here, shown by the next tick's status line and by the menu).
void Timer1Timer(Terminal& t, StatusView& view);

// The same tick for a driver that shows no status line (the replay tool).
void Timer1Timer(Terminal& t);

}  // namespace vex

// The receive pump: the one place where received bytes are interpreted and
// where serial errors reach the user. Timer2Timer runs every 45 ms on the GUI
// thread and spends at most about 30 ms per tick taking bytes from the ring;
// while online it refills an emptied ring from the port within that budget,
// so the pump keeps up with a line faster than one ring per tick.
// what it logs is in the log file when the tick returns.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

void Timer2Timer(Terminal& t);
// The same with a budget of its own, for a slice run between two ticks:
// at most budgetMs, and no more than about maxBytes from the ring (checked
// every few dozen bytes), so a slice ends sooner than the coarse clock can
// tell.
void Timer2Timer(Terminal& t, uint32_t budgetMs, uint32_t maxBytes = UINT32_MAX);

}  // namespace vex

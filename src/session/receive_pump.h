// The receive pump: the one place where received bytes are interpreted and
// where serial errors reach the user. Timer2Timer runs every 45 ms on the GUI
// thread and spends at most about 30 ms per tick taking bytes from the ring;
// what it logs is in the log file when the tick returns.
#pragma once

namespace vex {

class Terminal;

void Timer2Timer(Terminal& t);

}  // namespace vex

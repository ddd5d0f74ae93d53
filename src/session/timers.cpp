/*
 * Each tick runs three port steps on one terminal, in a fixed order.
 */
#include "session/timers.h"

#include "model/terminal.h"
#include "serial/break_signal.h"
#include "serial/port_polling.h"
#include "serial/serial_port.h"

namespace vex {

void Timer1Timer(Terminal& t) {
    PollPort(t);
    DrainPort(t);
    BreakStep(t);
}

}  // namespace vex

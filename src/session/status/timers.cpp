/*
 * Runs one Timer1 tick as a fixed series of steps over the terminal, from the status line to the
 * modem lines.
 */
#include "session/status/timers.h"

#include "model/terminal.h"
#include "model/trace_line.h"
#include "serial/break_signal.h"
#include "serial/line_control.h"
#include "serial/port_polling.h"
#include "serial/serial_port.h"
#include "session/status/status_line.h"

namespace vex {

void Timer1Timer(Terminal& t, StatusView& view) {
    UpdateStatusLine(t, view);
    UpdateTraceStatus(t);
    PollPort(t);
    DrainPort(t);
    BreakStep(t.link, *t.io.device);
    DtrPulseStep(t.link, *t.io.device, t.Now());
    ReadModemLines(t.link, *t.io.device);
}

void Timer1Timer(Terminal& t) {
    // The view is thrown away, but the blink bookkeeping and ShownState in the terminal still
    // advance.
    StatusView unseen;
    Timer1Timer(t, unseen);
}

}  // namespace vex

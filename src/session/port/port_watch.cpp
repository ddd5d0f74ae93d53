/*
 * Turns device notices and timer ticks into port checks, reconnect attempts and a warning about
 * other programs on the port. DeviceChanged tells the reconnect and has the caller restart Timer4,
 * whose end starts the check.
 */
#include "session/port/port_watch.h"

#include "model/terminal.h"
#include "serial/port_failure_hint.h"
#include "serial/serial_port.h"

namespace vex {

// The link's state is not consulted, so a notice restarts the countdown even while offline.
bool WMDeviceChange(LinkState&) { return true; }

bool Timer4Timer(LinkState& link) {
    // The check need not wait: the port is closed to reads and writes only
    // as long as it takes.
    link.StartVerifying();
    return false;
}

PortWatch::PortWatch(Terminal& t, std::string byIdDir)
    : t_(t), reconnect_(t, std::move(byIdDir)), check_(t.link, *t.io.device) {}

bool PortWatch::DeviceChanged() {
    reconnect_.DeviceChanged();
    return WMDeviceChange(t_.link);
}

void TellLateHolders(Terminal& t) {
    if (t.link.Mode != LinkMode::Port || t.link.CommState.load() != kOnline) return;
    const std::string holders = t.io.device->LateHolders(t.link.CommHandle.load(), t.Now());
    if (holders.empty()) return;
    const std::string port = VisiblePath(DevicePath(t.link.PortName()));
    const std::string who = VisiblePath(holders, 200);
    t.io.trace->AddPlainLine("NOTE: " + port + " was opened as well by " + who +
                             "; the board's bytes are split between them");
    t.io.messages->ShowDetailed(
        "Another program opened " + port + " as well.",
        who +
            " has it open too, past every lock: each of you receives only part of what the board "
            "sends. Close it to have them all again.");
}

void PortWatch::Tick() {
    // The reconnect goes first, so a port it brings online is checked for other holders in the
    // same tick.
    reconnect_.Tick();
    TellLateHolders(t_);
}

// Needs the qualified name: the member of the same name hides the free function here.
bool PortWatch::Timer4Timer() { return vex::Timer4Timer(t_.link); }

}  // namespace vex

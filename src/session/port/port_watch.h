// The port-loss watcher as the main window owns it. A device notification
// (any add or remove) restarts the window's one-shot Timer4; when Timer4
// runs out while the port is online, CommState goes to 1 (verifying) and the
// check thread reads the port's settings and writes them back: 2 again if
// that works, else the port is closed with "Serial I/O error: USB port
// unplugged". A burst of notifications thus leads to one check, a second
// after the last of them. PortWatch also owns the reconnect after a loss.
//
// The window calls everything here on the GUI thread; only the check runs
// on the thread that PortWatch owns.
#pragma once

#include <string>

#include "platform/serial_device_names.h"
#include "serial/usb_check_thread.h"
#include "session/port/port_watch_reconnect.h"

namespace vex {

class Terminal;

// A device-change notification; true: restart Timer4's countdown.
bool WMDeviceChange(LinkState& link);

// Timer4 ran out: CommState 2 becomes 1, which wakes the check thread; any
// other state is left alone.
// Returns whether Timer4 keeps running: never, it is a one-shot delay.
bool Timer4Timer(LinkState& link);

// While a port is online: a program that has opened it as well since (root
// passes every lock) is named in the trace and in a message box, once.
void TellLateHolders(Terminal& t);

class PortWatch {
public:
    // Starts the check thread (the last step of the window's start-up).
    explicit PortWatch(Terminal& t, std::string byIdDir = kSerialByIdDir);
    // Stops the check thread and waits for it.
    ~PortWatch() = default;
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // The window's device-change handler: true: restart Timer4.
    bool DeviceChanged();
    // The window's Timer4 handler: false: stop Timer4.
    bool Timer4Timer();
    // Every Timer1 tick, after the session's own work: the reconnect, and
    // a program that opened the port after us told (TellLateHolders).
    void Tick();

    // Connect and disconnect through the watch, so it knows what to bring back.
    bool Connect(const std::string& portName, const LineSettings& line) { return reconnect_.Connect(portName, line); }
    void Disconnect() { reconnect_.Disconnect(); }
    PortReconnect& Reconnect() { return reconnect_; }
    std::string StatusText() const { return reconnect_.StatusText(); }

private:
    Terminal& t_;
    PortReconnect reconnect_;
    TUSBcheckThread check_;  // last: made after, and stopped before, what it reads
};

}  // namespace vex

#include "session/port/port_watch.h"

#include "model/terminal.h"

namespace vex {

bool WMDeviceChange(Terminal&) { return true; }

bool Timer4Timer(Terminal& t) {
    int32_t online = kOnline;
    t.link.CommState.compare_exchange_strong(online, kVerifying);
    return false;
}

PortWatch::PortWatch(Terminal& t, std::string byIdDir) : t_(t), reconnect_(t, std::move(byIdDir)), check_(t) {}

bool PortWatch::DeviceChanged() {
    reconnect_.DeviceChanged();
    return WMDeviceChange(t_);
}

bool PortWatch::Timer4Timer() {
    const bool keepRunning = vex::Timer4Timer(t_);
    // The check need not wait for the thread's next round: the port is
    // closed to reads and writes only as long as it takes.
    if (t_.link.CommState.load() == kVerifying) check_.Wake();
    return keepRunning;
}

}  // namespace vex

#include "session/port/port_watch.h"

#include "model/terminal.h"

namespace vex {

bool WMDeviceChange(Terminal&) { return true; }

bool Timer4Timer(Terminal& t) {
    int32_t online = kOnline;
    // The check need not wait: the port is closed to reads and writes only
    // as long as it takes.
    if (t.link.CommState.compare_exchange_strong(online, kVerifying)) t.link.VerifyBell.Ring();
    return false;
}

PortWatch::PortWatch(Terminal& t, std::string byIdDir) : t_(t), reconnect_(t, std::move(byIdDir)), check_(t.link, *t.io.device) {}

bool PortWatch::DeviceChanged() {
    reconnect_.DeviceChanged();
    return WMDeviceChange(t_);
}

bool PortWatch::Timer4Timer() { return vex::Timer4Timer(t_); }

}  // namespace vex

#include "session/port/port_watch.h"

#include "model/terminal.h"

namespace vex {

bool WMDeviceChange(LinkState&) { return true; }

bool Timer4Timer(LinkState& link) {
    int32_t online = kOnline;
    // The check need not wait: the port is closed to reads and writes only
    // as long as it takes.
    if (link.CommState.compare_exchange_strong(online, kVerifying)) link.VerifyBell.Ring();
    return false;
}

PortWatch::PortWatch(Terminal& t, std::string byIdDir) : t_(t), reconnect_(t, std::move(byIdDir)), check_(t.link, *t.io.device) {}

bool PortWatch::DeviceChanged() {
    reconnect_.DeviceChanged();
    return WMDeviceChange(t_.link);
}

bool PortWatch::Timer4Timer() { return vex::Timer4Timer(t_.link); }

}  // namespace vex

#include "serial/serial_port.h"

#include "core/terminal.h"

namespace vex {

bool WritePort(Terminal& t, ShortString s) {
    if (t.st.CommState.load() != kOnline || t.st.WriteBusy || !t.io.device) return false;
    if (s.len == 0) return true;
    t.st.WriteBusy = true;
    uint32_t written = 0;
    bool ok = t.io.device->WriteFile(t.st.CommHandle.load(), s.data, s.len, written) && written == s.len;
    t.st.WriteBusy = false;
    if (ok) t.st.LastTxTick = t.Now();
    return ok;
}

}  // namespace vex

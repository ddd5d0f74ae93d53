// The serial device over Linux termios: a tty opened non-blocking and
// exclusively, configured raw through termios2 so that any rate the driver
// accepts can be set, not only the B-constants.
//
// Called on the GUI thread; the port-loss watcher may call GetCommState and
// SetCommState on the open handle from its own thread. The object holds no
// per-port state, and the last error is kept per thread, so that is safe.
#pragma once

#include "seams/serial_device.h"

namespace vex {

class PosixSerialDevice final : public SerialDevice {
public:
    // Opens read-write, non-blocking, without becoming the controlling
    // terminal, close-on-exec. Fails with ENOTTY for anything but a terminal
    // and with EBUSY when another opener holds the port exclusively.
    Handle CreateFile(const std::string& path) override;
    // Linux sizes the driver queues itself: only checks the handle.
    bool SetupComm(Handle h) override;
    bool GetCommState(Handle h, LineSettings& dcb) override;
    // "baud=N parity=P data=D stop=S", keys in any order, each optional; a
    // key left out keeps the value already in dcb.
    bool BuildCommDCB(const std::string& text, LineSettings& dcb) override;
    // Raw line, no flow control, receiver on, modem lines ignored. Fails with
    // EINVAL when the driver does not keep the rate it was given.
    bool SetCommState(Handle h, const LineSettings& dcb) override;
    // Reads return at once with what is there.
    bool SetCommTimeouts(Handle h) override;
    // Fails with EIO once the line has hung up (adapter removed, the other
    // end of a pseudo-terminal closed).
    bool ClearCommError(Handle h, uint32_t& waiting) override;
    bool ReadFile(Handle h, uint8_t* buf, uint32_t count, uint32_t& got) override;
    // Never waits: writes what the driver has room for and reports how much
    // (0 when it is full). Fails only when the line does (EIO once hung up).
    bool WriteFile(Handle h, const uint8_t* bytes, uint32_t count, uint32_t& written) override;
    void CloseHandle(Handle h) override;
    int GetLastError() override;
    std::string FormatMessage(int code) override;
    bool SetCommBreak(Handle h) override;
    bool ClearCommBreak(Handle h) override;
};

}  // namespace vex

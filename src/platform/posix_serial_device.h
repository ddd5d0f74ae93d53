// The serial device over Linux termios: a tty opened non-blocking and
// exclusively, configured raw through termios2 so that any rate the driver
// accepts can be set, not only the B-constants.
//
// Called on the GUI thread; the port-loss watcher may call GetCommState,
// SetCommState and CloseHandle on the open handle from its own thread. The
// last error is kept per thread, and the one piece of per-port state, the
// open ports with their lock files, is under a mutex of its own.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/uucp_lock.h"
#include "seams/serial_device.h"

namespace vex {

// The termios bits a line setting asks for: c_cflag's data bits, parity,
// stop bits and RTS/CTS, c_iflag's XON/XOFF. In the kernel's numbering,
// which the C library's <termios.h> shares on Linux.
struct TermiosLineFlags {
    uint32_t cflag = 0;
    uint32_t iflag = 0;
};
TermiosLineFlags LineFlags(const LineSettings& dcb);

class PosixSerialDevice final : public SerialDevice {
public:
    // lockDirectory: where the ports' lock files go; empty for none (the
    // port is then kept to us by flock and exclusive mode alone).
    explicit PosixSerialDevice(std::string lockDirectory = SystemLockDirectory())
        : lockDirectory_(std::move(lockDirectory)) {}
    // Closes what is still open, so no lock file outlives the program.
    ~PosixSerialDevice() override;
    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    // Opens read-write, non-blocking, without becoming the controlling
    // terminal, close-on-exec, and keeps the port to us against every other
    // serial tool: flock, the lock files under every name of the port,
    // exclusive mode. Fails with ENOTTY for anything but a terminal and with
    // EBUSY when another program holds the port by any of the three. An
    // exclusive flag while no other process has the device open was left by
    // a holder that was killed: it is cleared and the port opened.
    Handle CreateFile(const std::string& path) override;
    // Linux sizes the driver queues itself: only checks the handle.
    bool SetupComm(Handle h) override;
    bool GetCommState(Handle h, LineSettings& dcb) override;
    // "baud=N parity=P data=D stop=S", keys in any order, each optional; a
    // key left out keeps the value already in dcb, except flow control,
    // which is off unless "xon=on" (XON/XOFF) or "octs=on"/"rts=hs"
    // (RTS/CTS) turns it on.
    bool BuildCommDCB(const std::string& text, LineSettings& dcb) override;
    // Raw line, the flow control dcb names, receiver on, carrier ignored.
    // Fails with EINVAL when the driver does not keep the rate, framing or
    // handshake it was given.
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
    // Closes the port, then removes its lock file.
    void CloseHandle(Handle h) override;
    int GetLastError() override;
    std::string FormatMessage(int code) override;
    bool SetCommBreak(Handle h) override;
    bool ClearCommBreak(Handle h) override;
    // TIOCMBIS/TIOCMBIC and TIOCMGET; a pseudo-terminal fails with ENOTTY.
    bool SetControlLine(Handle h, ControlLine line, bool raised) override;
    bool GetModemLines(Handle h, ModemLines& lines) override;
    // From the port's lock file in our lock directory, else from /proc/locks.
    std::string DescribeHolder(const std::string& path) override;

private:
    std::string lockDirectory_;
    // Every port this object opened and has not closed, with its lock file
    // (not held where there is no lock directory).
    std::mutex openMutex_;
    std::map<Handle, UucpLock> open_;
};

}  // namespace vex

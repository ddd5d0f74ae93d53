// The serial device over Linux termios: a tty opened non-blocking and
// exclusively, configured raw through termios2 so that any rate the driver
// accepts can be set, not only the B-constants.
//
// Called on the GUI thread; the port-loss watcher may call GetLineSettings,
// Configure and Close on the open descriptor from its own thread. The
// last error is kept per thread, and the one piece of per-port state, the
// open ports with their lock files, is under a mutex of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/device_holders_watch.h"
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
TermiosLineFlags LineFlags(const LineSettings& settings);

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
    // EBUSY when another program holds the port by any of the three, or has
    // the device open at all (looked for before the open and again once the
    // locks are ours). An exclusive flag while no other process has the
    // device open was left by a holder that was killed: it is cleared and
    // the port opened.
    Handle Open(const std::string& path) override;
    // fcntl(F_GETFL): Linux sizes the driver queues itself.
    bool CheckOpen(Handle fd) override;
    bool GetLineSettings(Handle fd, LineSettings& settings) override;
    // Raw line, the flow control settings names, receiver on, carrier
    // ignored. Fails with EINVAL when the driver does not keep the rate, and
    // with EOPNOTSUPP when it changes the framing or handshake it was given.
    bool Configure(Handle fd, const LineSettings& settings) override;
    // VMIN and VTIME 0, O_NONBLOCK.
    bool SetNonBlocking(Handle fd) override;
    // Fails with EIO once the line has hung up (adapter removed, the other
    // end of a pseudo-terminal closed).
    int64_t QueuedBytes(Handle fd) override;
    // A read that would block gives 0; a line that reads as end of file
    // fails as hung up.
    int64_t Read(Handle fd, uint8_t* buf, uint32_t count) override;
    // Never waits: writes what the driver has room for and reports how much
    // (0 when it is full). Fails only when the line does (EIO once hung up).
    int64_t Write(Handle fd, const uint8_t* bytes, uint32_t count) override;
    // Closes the port, then removes its lock file.
    void Close(Handle fd) override;
    int LastError() override;
    std::string ErrorText(int code) override;
    // TIOCSBRK and TIOCCBRK.
    bool SetBreak(Handle fd, bool on) override;
    // TIOCMBIS/TIOCMBIC and TIOCMGET; a pseudo-terminal fails with ENOTTY.
    bool SetControlLine(Handle fd, ControlLine line, bool raised) override;
    bool ModemStatus(Handle fd, ModemLines& lines) override;
    // From the port's lock file in our lock directory, /proc/locks and the
    // processes that have the device open.
    std::string DescribeHolder(const std::string& path) override;
    // The processes of other users the open could not look into.
    std::string OpenNote() override;
    // From the port's DeviceHoldersWatch.
    std::string LateHolders(Handle fd, uint32_t nowMs) override;

    // Runs just after the device opens, before its locks are taken and its
    // holders looked for again: where another program may slip in. For
    // tests; none by default.
    void SetOpenedHook(std::function<void()> hook) { openedHook_ = std::move(hook); }

private:
    std::string lockDirectory_;
    std::function<void()> openedHook_;
    // Every port this object opened and has not closed, with its lock file
    // (not held where there is no lock directory).
    std::mutex openMutex_;
    std::map<Handle, UucpLock> open_;
    // Who opens each of them after us.
    std::map<Handle, DeviceHoldersWatch> watches_;
};

}  // namespace vex

// The program's serial device: a port whose name is an address (tcp://,
// telnet://, rfc2217://, unix:) goes to the network device, any other to the
// local one, chosen once at Open by the name; every later call follows its
// handle (both kinds are file descriptors of this process, so a number
// names one port only). The layers above see one device.
//
// Thread use as either device's: the GUI thread, the opening thread and the
// port-loss watcher's thread.
#pragma once

#include <memory>
#include <string>

#include "platform/net_serial_device.h"
#include "platform/posix_serial_device.h"
#include "seams/serial_device.h"

namespace vex {

class PortDevice final : public SerialDevice {
public:
    explicit PortDevice(std::string lockDirectory = SystemLockDirectory()) : local_(std::move(lockDirectory)) {}

    NetSerialDevice& Network() { return net_; }

    Handle Open(const std::string& path) override;
    bool CheckOpen(Handle fd) override { return For(fd).CheckOpen(fd); }
    bool GetLineSettings(Handle fd, LineSettings& s) override { return For(fd).GetLineSettings(fd, s); }
    bool Configure(Handle fd, const LineSettings& s) override { return For(fd).Configure(fd, s); }
    bool SetNonBlocking(Handle fd) override { return For(fd).SetNonBlocking(fd); }
    int64_t QueuedBytes(Handle fd) override { return For(fd).QueuedBytes(fd); }
    int64_t Read(Handle fd, uint8_t* buf, uint32_t count) override { return For(fd).Read(fd, buf, count); }
    int64_t Write(Handle fd, const uint8_t* bytes, uint32_t count) override { return For(fd).Write(fd, bytes, count); }
    void Close(Handle fd) override { For(fd).Close(fd); }
    int LastError() override;
    std::string ErrorText(int code) override { return local_.ErrorText(code); }
    std::string FailureText() override;
    bool SetBreak(Handle fd, bool on) override { return For(fd).SetBreak(fd, on); }
    bool SetControlLine(Handle fd, ControlLine line, bool raised) override {
        return For(fd).SetControlLine(fd, line, raised);
    }
    bool ModemStatus(Handle fd, ModemLines& lines) override { return For(fd).ModemStatus(fd, lines); }
    // A network port's owner is its server: nothing here to ask.
    std::string DescribeHolder(const std::string& path) override;
    // Only the network device waits.
    void CancelWaits() override { net_.CancelWaits(); }
    std::string OpenNote() override;
    std::string LateHolders(Handle fd, uint32_t nowMs) override { return For(fd).LateHolders(fd, nowMs); }

private:
    // The device behind a handle, remembered as the one whose error a
    // following LastError reads.
    SerialDevice& For(Handle fd);
    SerialDevice& Last(SerialDevice& d);

    PosixSerialDevice local_;
    NetSerialDevice net_;
};

}  // namespace vex

// The operating system's serial calls, one method per step of opening,
// configuring, reading, writing and breaking a port. OpenPort, ReadPort and
// WritePort are our own code above this seam, so their failure rules can be
// tested against a fake; the real one (posix_serial_device) speaks termios.
//
// Called on the GUI thread; the port-loss watcher thread also calls
// GetCommState, SetCommState and CloseHandle on the open handle while the GUI
// thread leaves the port alone.
#pragma once

#include <cstdint>
#include <string>

#include "base/terminal_types.h"

namespace vex {

// What stands for the device control block: the line settings of a port.
struct LineSettings {
    uint32_t BaudRate = 9600;
    uint8_t ByteSize = 8;
    char Parity = 'n';   // n, o, e, m, s
    uint8_t StopBits = 1;  // 1 or 2 (1.5 is taken as 2)
    bool CtsFlow = false;  // output held while CTS is low, RTS raised while we can take input
    bool XonXoff = false;  // the driver obeys and sends XOFF/XON, and keeps both bytes from the reader
};

// The two lines a terminal drives toward the board.
enum class ControlLine : uint8_t { Dtr, Rts };

class SerialDevice {
public:
    using Handle = int;
    static constexpr Handle kInvalidHandle = -1;

    virtual ~SerialDevice() = default;
    virtual Handle CreateFile(const std::string& path) = 0;
    virtual bool SetupComm(Handle h) = 0;
    virtual bool GetCommState(Handle h, LineSettings& dcb) = 0;
    virtual bool BuildCommDCB(const std::string& text, LineSettings& dcb) = 0;
    virtual bool SetCommState(Handle h, const LineSettings& dcb) = 0;
    virtual bool SetCommTimeouts(Handle h) = 0;
    // Bytes waiting in the driver; false when the line has failed or hung up.
    virtual bool ClearCommError(Handle h, uint32_t& waiting) = 0;
    virtual bool ReadFile(Handle h, uint8_t* buf, uint32_t count, uint32_t& got) = 0;
    // Writes what the driver takes at once, without waiting: written says
    // how much, 0 when it is full. False only when the write itself failed.
    virtual bool WriteFile(Handle h, const uint8_t* bytes, uint32_t count, uint32_t& written) = 0;
    virtual void CloseHandle(Handle h) = 0;
    // The error code of the call that failed last, read at once after it.
    virtual int GetLastError() = 0;
    // The system's text for an error code; empty if it has none.
    virtual std::string FormatMessage(int code) = 0;
    virtual bool SetCommBreak(Handle h) = 0;
    virtual bool ClearCommBreak(Handle h) = 0;
    // Raises or lowers DTR or RTS. A port without modem lines (a
    // pseudo-terminal) fails, and the port stays open. A device that has
    // none at all need not say so: the default fails.
    virtual bool SetControlLine(Handle, ControlLine, bool /*raised*/) { return false; }
    // CTS, DSR, DCD and RI as the driver reports them (Known is left to the
    // caller); fails where the port has no modem lines.
    virtual bool GetModemLines(Handle, ModemLines&) { return false; }
    // Who holds a port that CreateFile found busy, as "pid N (command)" or
    // "pid N"; empty when nothing tells.
    virtual std::string DescribeHolder(const std::string& /*path*/) { return {}; }
};

// No ports at all: opening fails with "No such device" (ENODEV), so a
// terminal without a line stays offline.
class NoSerialDevice final : public SerialDevice {
public:
    Handle CreateFile(const std::string&) override { return kInvalidHandle; }
    bool SetupComm(Handle) override { return false; }
    bool GetCommState(Handle, LineSettings&) override { return false; }
    bool BuildCommDCB(const std::string&, LineSettings&) override { return false; }
    bool SetCommState(Handle, const LineSettings&) override { return false; }
    bool SetCommTimeouts(Handle) override { return false; }
    bool ClearCommError(Handle, uint32_t& waiting) override {
        waiting = 0;
        return false;
    }
    bool ReadFile(Handle, uint8_t*, uint32_t, uint32_t& got) override {
        got = 0;
        return false;
    }
    bool WriteFile(Handle, const uint8_t*, uint32_t, uint32_t& written) override {
        written = 0;
        return false;
    }
    void CloseHandle(Handle) override {}
    int GetLastError() override { return 19; }
    std::string FormatMessage(int) override { return "No such device"; }
    bool SetCommBreak(Handle) override { return false; }
    bool ClearCommBreak(Handle) override { return false; }
};

}  // namespace vex

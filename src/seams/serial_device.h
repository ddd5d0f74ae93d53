// The operating system's serial calls, one method per step of opening,
// configuring, reading, writing and breaking a port, shaped as the POSIX
// calls they stand for: a file descriptor, counts or -1, and the errno of a
// failure from LastError. OpenPort, ReadPort and WritePort are our own code
// above this seam, so their failure rules can be tested against a fake; the
// real one (posix_serial_device) speaks termios.
//
// Called on the GUI thread; the port-loss watcher thread also calls
// GetLineSettings, Configure and Close on the open descriptor while the GUI
// thread leaves the port alone.
#pragma once

#include <cstdint>
#include <string>

#include "base/terminal_types.h"

namespace vex {

// The line settings of a port: rate, framing and flow control. Parsed once,
// above this seam, from the user's connection text; a device is handed the
// settings themselves.
struct LineSettings {
    uint32_t BaudRate = 9600;
    uint8_t ByteSize = 8;
    char Parity = 'n';     // n, o, e, m, s
    uint8_t StopBits = 1;  // 1 or 2 (1.5 is taken as 2)
    bool CtsFlow = false;  // output held while CTS is low, RTS raised while we can take input
    bool XonXoff = false;  // the driver obeys and sends XOFF/XON, and keeps both bytes from the reader
};

// The two lines a terminal drives toward the board.
enum class ControlLine : uint8_t { Dtr, Rts };

class SerialDevice {
public:
    // A file descriptor of an open port.
    using Handle = int;
    static constexpr Handle kInvalidHandle = -1;

    virtual ~SerialDevice() = default;
    // Opens the port at path for reading and writing; kInvalidHandle on failure.
    virtual Handle Open(const std::string& path) = 0;
    // Whether fd is an open descriptor (the driver sizes its queues itself).
    virtual bool CheckOpen(Handle fd) = 0;
    // Reads the port's present line settings into settings (tcgetattr).
    virtual bool GetLineSettings(Handle fd, LineSettings& settings) = 0;
    // Puts the port in raw mode with these line settings (tcsetattr).
    virtual bool Configure(Handle fd, const LineSettings& settings) = 0;
    // Makes reads return at once with what is there, never wait.
    virtual bool SetNonBlocking(Handle fd) = 0;
    // Bytes received and waiting to be read (FIONREAD); -1 when the line
    // has failed or hung up.
    virtual int64_t QueuedBytes(Handle fd) = 0;
    // Reads up to count bytes into buf: how many (0 when none came), -1 on
    // failure.
    virtual int64_t Read(Handle fd, uint8_t* buf, uint32_t count) = 0;
    // Writes what the driver takes at once, without waiting: how many, 0
    // when it is full; -1 only when the write itself failed.
    virtual int64_t Write(Handle fd, const uint8_t* bytes, uint32_t count) = 0;
    // Closes the port.
    virtual void Close(Handle fd) = 0;
    // The errno of the call that failed last, read at once after it.
    virtual int LastError() = 0;
    // The system's text for an errno value (strerror); empty if it has none.
    virtual std::string ErrorText(int code) = 0;
    // The device's own words for the call that failed last on this thread,
    // shown in place of ErrorText (a network server's refusal, a host name
    // not known); empty when the errno says all.
    virtual std::string FailureText() { return {}; }
    // Starts (on) or ends a break on the transmit line.
    virtual bool SetBreak(Handle fd, bool on) = 0;
    // Raises or lowers DTR or RTS. A port without modem lines (a
    // pseudo-terminal) fails, and the port stays open. A device that has
    // none at all need not say so: the default fails.
    virtual bool SetControlLine(Handle, ControlLine, bool /*raised*/) { return false; }
    // Reads CTS, DSR, DCD and RI as the driver reports them (Known is left
    // to the caller); fails where the port has no modem lines.
    virtual bool ModemStatus(Handle, ModemLines&) { return false; }
    // Who holds a port that Open found busy, as "pid N (command)" or
    // "pid N"; empty when nothing tells.
    virtual std::string DescribeHolder(const std::string& /*path*/) { return {}; }
    // For a device about to go: every wait of its calls under way on other
    // threads (a network connect, a server's answers) ends now, and every
    // later one at once, failing with ECANCELED, so the threads calling it
    // can be joined without sitting out their bounds. A device whose calls
    // never wait has nothing to do.
    virtual void CancelWaits() {}
    // What the last Open that succeeded on this thread could not check about
    // other holders of the port, as a phrase ("3 processes of other users
    // were not checked ..."); empty when it checked them all.
    virtual std::string OpenNote() { return {}; }
    // Programs that opened the port after it opened here and still hold it
    // (root passes every lock), as "pid N (command)", each told once; nowMs
    // on the terminal's tick. Empty while nobody did (one cheap look, every
    // tick of the window) and for a device that cannot tell.
    virtual std::string LateHolders(Handle, uint32_t /*nowMs*/) { return {}; }
};

// No ports at all: opening fails with "No such device" (ENODEV), so a
// terminal without a line stays offline.
class NoSerialDevice final : public SerialDevice {
public:
    Handle Open(const std::string&) override { return kInvalidHandle; }
    bool CheckOpen(Handle) override { return false; }
    bool GetLineSettings(Handle, LineSettings&) override { return false; }
    bool Configure(Handle, const LineSettings&) override { return false; }
    bool SetNonBlocking(Handle) override { return false; }
    int64_t QueuedBytes(Handle) override { return -1; }
    int64_t Read(Handle, uint8_t*, uint32_t) override { return -1; }
    int64_t Write(Handle, const uint8_t*, uint32_t) override { return -1; }
    void Close(Handle) override {}
    int LastError() override { return 19; }
    std::string ErrorText(int) override { return "No such device"; }
    bool SetBreak(Handle, bool) override { return false; }
};

}  // namespace vex

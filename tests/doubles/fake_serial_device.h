// A serial device that records what is written and can be told to fail: a
// failed write, read or query of what waits (failWrites, failReads,
// failQueued), a driver with limited room (room), bytes
// waiting to be read (inbox), an exception from one named call (throwIn,
// e.g. "Read"), and a log of break calls ('S' set, 'C' clear). For the
// port-loss watcher, whose check runs on its own thread: a count of settings
// reads, a failing settings read (failSettingsRead), and a hook run inside the
// read (duringCheck), where a test can do what the GUI thread might do
// meanwhile. For the handshake lines: whether the port has modem lines
// (hasModemLines), a log of DTR/RTS calls and the status lines to report.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "seams/serial_device.h"

namespace vex::test {

class FakeSerialDevice final : public SerialDevice {
public:
    Handle Open(const std::string&) override {
        Throw("Open");
        ++creates;
        return failCreates ? kInvalidHandle : 3;
    }
    bool CheckOpen(Handle) override { return Throw("CheckOpen"); }
    bool GetLineSettings(Handle, LineSettings&) override {
        ++settingsReads;
        if (duringCheck) duringCheck();
        return Throw("GetLineSettings") && !failSettingsRead;
    }
    bool Configure(Handle, const LineSettings&) override { return Throw("Configure"); }
    bool SetNonBlocking(Handle) override { return Throw("SetNonBlocking"); }
    int64_t QueuedBytes(Handle) override {
        Throw("QueuedBytes");
        if (failQueued) return -1;
        return static_cast<int64_t>(inbox.size());
    }
    int64_t Read(Handle, uint8_t* buf, uint32_t count) override {
        Throw("Read");
        if (failReads) return -1;
        const uint32_t got = std::min<uint32_t>(count, static_cast<uint32_t>(inbox.size()));
        std::copy_n(inbox.begin(), got, buf);
        inbox.erase(0, got);
        return got;
    }
    int64_t Write(Handle, const uint8_t* bytes, uint32_t count) override {
        Throw("Write");
        ++writes;
        if (failWrites) return -1;
        const uint32_t written = std::min(count, room);
        room -= written;
        sent.append(reinterpret_cast<const char*>(bytes), written);
        return written;
    }
    void Close(Handle) override { ++closes; }
    int LastError() override { return lastError; }
    std::string ErrorText(int) override { return "fake failure"; }
    bool SetBreak(Handle, bool on) override {
        breaks += on ? 'S' : 'C';
        return Throw("SetBreak");
    }
    bool SetControlLine(Handle, ControlLine line, bool raised) override {
        Throw("SetControlLine");
        if (!hasModemLines) {
            lastError = 25;  // ENOTTY, as a pseudo-terminal answers
            return false;
        }
        controlLines += line == ControlLine::Dtr ? 'D' : 'R';
        controlLines += raised ? '1' : '0';
        return true;
    }
    bool ModemStatus(Handle, ModemLines& lines) override {
        Throw("ModemStatus");
        if (!hasModemLines) {
            lastError = 25;
            return false;
        }
        lines = modem;
        return true;
    }

    std::string sent;
    int writes = 0;  // calls of Write
    // What the driver has room for; each write takes from it.
    uint32_t room = UINT32_MAX;
    bool failWrites = false;
    bool failReads = false;
    bool failQueued = false;
    int lastError = 5;
    std::atomic<int> closes{0};
    int creates = 0;
    bool failCreates = false;
    std::atomic<int> settingsReads{0};
    std::atomic<bool> failSettingsRead{false};
    std::function<void()> duringCheck;
    std::string inbox;
    std::string throwIn;
    std::string breaks;
    // Modem lines: none at all, as on a pseudo-terminal, unless told; the
    // control line calls as "D0", "R1" ... in order; the status lines read.
    bool hasModemLines = false;
    std::string controlLines;
    ModemLines modem;

private:
    bool Throw(const char* call) {
        if (throwIn == call) throw std::runtime_error(call);
        return true;
    }
};

}  // namespace vex::test

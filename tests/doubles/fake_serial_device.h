// A serial device that records what is written and can be told to fail: a
// A serial device that records what is written and can be told to fail: a
// failed write (failWrites), a driver with limited room (room), bytes
// waiting to be read (inbox), an exception from one named call (throwIn,
// e.g. "ReadFile"), and a log of break calls ('S' set, 'C' clear). For the
// port-loss watcher, whose check runs on its own thread: a count of settings
// reads, a failing settings read (failCommState), and a hook run inside the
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
    Handle CreateFile(const std::string&) override {
        Throw("CreateFile");
        ++creates;
        return failCreates ? kInvalidHandle : 3;
    }
    bool SetupComm(Handle) override { return Throw("SetupComm"); }
    bool GetCommState(Handle, LineSettings&) override {
        ++commStateReads;
        if (duringCheck) duringCheck();
        return Throw("GetCommState") && !failCommState;
    }
    bool BuildCommDCB(const std::string&, LineSettings&) override { return Throw("BuildCommDCB"); }
    bool SetCommState(Handle, const LineSettings&) override { return Throw("SetCommState"); }
    bool SetCommTimeouts(Handle) override { return Throw("SetCommTimeouts"); }
    bool ClearCommError(Handle, uint32_t& waiting) override {
        Throw("ClearCommError");
        waiting = static_cast<uint32_t>(inbox.size());
        return true;
    }
    bool ReadFile(Handle, uint8_t* buf, uint32_t count, uint32_t& got) override {
        Throw("ReadFile");
        got = std::min<uint32_t>(count, static_cast<uint32_t>(inbox.size()));
        std::copy_n(inbox.begin(), got, buf);
        inbox.erase(0, got);
        return true;
    }
    bool WriteFile(Handle, const uint8_t* bytes, uint32_t count, uint32_t& written) override {
        Throw("WriteFile");
        ++writes;
        if (failWrites) {
            written = 0;
            return false;
        }
        written = std::min(count, room);
        room -= written;
        sent.append(reinterpret_cast<const char*>(bytes), written);
        return true;
    }
    void CloseHandle(Handle) override { ++closes; }
    int GetLastError() override { return lastError; }
    std::string FormatMessage(int) override { return "fake failure"; }
    bool SetCommBreak(Handle) override {
        breaks += 'S';
        return Throw("SetCommBreak");
    }
    bool ClearCommBreak(Handle) override {
        breaks += 'C';
        return Throw("ClearCommBreak");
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
    bool GetModemLines(Handle, ModemLines& lines) override {
        Throw("GetModemLines");
        if (!hasModemLines) {
            lastError = 25;
            return false;
        }
        lines = modem;
        return true;
    }

    std::string sent;
    int writes = 0;  // calls of WriteFile
    // What the driver has room for; each write takes from it.
    uint32_t room = UINT32_MAX;
    bool failWrites = false;
    int lastError = 5;
    std::atomic<int> closes{0};
    int creates = 0;
    bool failCreates = false;
    std::atomic<int> commStateReads{0};
    std::atomic<bool> failCommState{false};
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

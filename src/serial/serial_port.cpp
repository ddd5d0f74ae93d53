#include "serial/serial_port.h"

#include <algorithm>
#include <stdexcept>

#include "model/terminal.h"

namespace vex {

namespace {

constexpr size_t kMaxPathLength = 80;
constexpr char kPrefix[] = "Serial I/O error: ";

std::string ExceptionText(std::string_view step) {
    std::string s = kPrefix;
    s.append(step);
    s += " exception";
    return s;
}

// Takes the code first: closing may overwrite it.
void LeaveFailure(Terminal& t, std::string_view step) {
    SerialDevice& dev = *t.io.device;
    const int code = dev.GetLastError();
    CloseCommHandle(t);
    t.st.CommErrorText.Set(SerialFailureText(step, static_cast<uint32_t>(code), dev.FormatMessage(code)));
}

// A read or write failure: offline first, so nothing touches the port again.
void FailIo(Terminal& t, std::string_view step) {
    t.st.CommState = kOffline;
    LeaveFailure(t, step);
}

void FailIoException(Terminal& t, std::string_view step) {
    t.st.CommState = kOffline;
    CloseCommHandle(t);
    t.st.CommErrorText.Set(ExceptionText(step));
}

// Sets a re-entry guard for the scope; cleared on every way out.
class BusyGuard {
public:
    explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

std::string DevicePath(const std::string& portName) {
    std::string path = (!portName.empty() && portName[0] == '/') ? portName : "/dev/" + portName;
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
    return path;
}

std::string SerialFailureText(std::string_view step, uint32_t code, std::string_view systemText) {
    while (!systemText.empty()) {
        unsigned char c = static_cast<unsigned char>(systemText.back());
        if (c > ' ' && c != '.' && c != 0x7F) break;
        systemText.remove_suffix(1);
    }
    std::string s = kPrefix;
    s.append(step);
    s += " failed\r(";
    s += std::to_string(code);
    s += ")  \"";
    s.append(systemText);
    s += '"';
    return s;
}

namespace {

void CloseTaken(Terminal& t, int h) {
    try {
        t.io.device->CloseHandle(h);
    } catch (...) {
        // A failed close leaves nothing we could do better.
    }
}

}  // namespace

void CloseCommHandle(Terminal& t) {
    int h = t.st.CommHandle.exchange(SerialDevice::kInvalidHandle);
    if (h != SerialDevice::kInvalidHandle) CloseTaken(t, h);
}

bool CloseCommHandleIfStill(Terminal& t, int handle) {
    if (handle == SerialDevice::kInvalidHandle) return false;
    if (!t.st.CommHandle.compare_exchange_strong(handle, SerialDevice::kInvalidHandle)) return false;
    CloseTaken(t, handle);
    return true;
}

void ClosePort(Terminal& t) {
    t.st.CommState = kOffline;
    CloseCommHandle(t);
}

void OpenPort(Terminal& t, const std::string& portName, const std::string& settings) {
    TerminalState& s = t.st;
    s.CommState = kOffline;
    CloseCommHandle(t);
    const char* step = "CreateFile";
    try {
        SerialDevice& dev = *t.io.device;
        const SerialDevice::Handle h = dev.CreateFile(DevicePath(portName));
        if (h == SerialDevice::kInvalidHandle) return LeaveFailure(t, step);
        s.CommHandle = h;

        step = "SetupComm";
        if (!dev.SetupComm(h)) return LeaveFailure(t, step);
        LineSettings dcb;
        step = "GetCommState";
        if (!dev.GetCommState(h, dcb)) return LeaveFailure(t, step);
        step = "BuildCommDCB";
        if (!dev.BuildCommDCB(settings, dcb)) return LeaveFailure(t, step);
        step = "SetCommState";
        if (!dev.SetCommState(h, dcb)) return LeaveFailure(t, step);
        step = "SetCommTimeouts";
        if (!dev.SetCommTimeouts(h)) return LeaveFailure(t, step);

        const uint32_t now = t.Now();
        s.LastRxTick = now;
        s.LastTxTick = now;
        s.LastEscTick = now;
        s.CommPortName = portName;
        s.CommBaud = static_cast<int32_t>(dcb.BaudRate);
        s.CommState = kOnline;  // last: the port is usable only once all is set
    } catch (...) {
        CloseCommHandle(t);
        s.CommErrorText.Set(ExceptionText(step));
    }
}

bool ReadPort(Terminal& t, ShortString& buf) {
    TerminalState& s = t.st;
    if (s.ReadBusy || s.CommState.load() < kOnline) return false;
    BusyGuard busy(s.ReadBusy);
    const char* step = "ClearCommError";
    bool result = false;
    try {
        SerialDevice& dev = *t.io.device;
        const SerialDevice::Handle h = s.CommHandle.load();
        uint32_t waiting = 0;
        if (!dev.ClearCommError(h, waiting)) {
            FailIo(t, step);
        } else if (const uint32_t n = std::min<uint32_t>(ShortString::kLimit, waiting); n > 0) {
            step = "ReadFile";
            uint32_t got = 0;
            if (!dev.ReadFile(h, buf.data, n, got)) {
                FailIo(t, step);
            } else if (got > 0) {
                buf.len = static_cast<uint8_t>(std::min(got, n));
                s.LastRxTick = t.Now();
                result = true;
            }
        }
    } catch (...) {
        FailIoException(t, step);
        result = false;
    }
    return result;
}

bool WritePort(Terminal& t, ShortString str) {
    TerminalState& s = t.st;
    if (s.WriteBusy || s.CommState.load() < kOnline) return false;
    BusyGuard busy(s.WriteBusy);
    bool result = false;
    try {
        uint32_t written = 0;
        if (t.io.device->WriteFile(s.CommHandle.load(), str.data, str.len, written)) {
            s.LastTxTick = t.Now();
            result = true;
        } else {
            FailIo(t, "WriteFile");
        }
    } catch (...) {
        FailIoException(t, "WriteFile");
        result = false;
    }
    return result;
}

}  // namespace vex

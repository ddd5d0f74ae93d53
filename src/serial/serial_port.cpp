#include "serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "model/terminal.h"

namespace vex {

namespace {

// The longest path the system opens, without its terminating zero.
constexpr size_t kMaxPathLength = PATH_MAX - 1;
constexpr char kPrefix[] = "Serial I/O error: ";

std::string ExceptionText(std::string_view step) {
    std::string s = kPrefix;
    s.append(step);
    s += " exception";
    return s;
}

void LeaveFailureCode(Terminal& t, std::string_view step, int code) {
    t.st.CommErrorText.Set(SerialFailureText(step, static_cast<uint32_t>(code), t.io.device->FormatMessage(code)));
}

// Takes the code first: closing may overwrite it.
void LeaveFailure(Terminal& t, std::string_view step) {
    const int code = t.io.device->GetLastError();
    CloseCommHandle(t);
    LeaveFailureCode(t, step, code);
}

// Why a device path is not even tried, or 0. A name with control characters
// is a typing slip or a hostile text, never a port; a path past the system's
// limit could only be opened cut short, as some other file.
int PathRefusal(const std::string& path) {
    const bool control = std::any_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    if (control) return EINVAL;
    if (path.size() > kMaxPathLength) return ENAMETOOLONG;
    return 0;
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
    return (!portName.empty() && portName[0] == '/') ? portName : "/dev/" + portName;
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

void CloseCommHandle(Terminal& t) {
    int h = t.st.CommHandle.exchange(SerialDevice::kInvalidHandle);
    if (h == SerialDevice::kInvalidHandle) return;
    try {
        t.io.device->CloseHandle(h);
    } catch (...) {
        // A failed close leaves nothing we could do better.
    }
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
        const std::string path = DevicePath(portName);
        if (const int refused = PathRefusal(path)) return LeaveFailureCode(t, step, refused);
        const SerialDevice::Handle h = dev.CreateFile(path);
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

uint32_t ReadPortInto(Terminal& t, uint8_t* dst, uint32_t max) {
    TerminalState& s = t.st;
    if (s.ReadBusy || s.CommState.load() < kOnline || max == 0) return 0;
    BusyGuard busy(s.ReadBusy);
    const char* step = "ClearCommError";
    uint32_t result = 0;
    try {
        SerialDevice& dev = *t.io.device;
        const SerialDevice::Handle h = s.CommHandle.load();
        uint32_t waiting = 0;
        if (!dev.ClearCommError(h, waiting)) {
            FailIo(t, step);
        } else if (const uint32_t n = std::min(max, waiting); n > 0) {
            step = "ReadFile";
            uint32_t got = 0;
            if (!dev.ReadFile(h, dst, n, got)) {
                FailIo(t, step);
            } else if (got > 0) {
                result = std::min(got, n);
                s.LastRxTick = t.Now();
            }
        }
    } catch (...) {
        FailIoException(t, step);
        result = 0;
    }
    return result;
}

bool ReadPort(Terminal& t, ShortString& buf) {
    const uint32_t got = ReadPortInto(t, buf.data, ShortString::kLimit);
    if (got == 0) return false;
    buf.len = static_cast<uint8_t>(got);
    return true;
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

#include "serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <utility>

#include "base/port_address.h"
#include "model/terminal.h"
#include "serial/failure_steps.h"
#include "serial/port_failure_hint.h"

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

// The failure text, with the advice for it under it: the device's own words
// where it has them (a network server's refusal), else the system's.
std::string FailureMessage(SerialDevice& dev, std::string_view step, int code, const std::string& deviceText) {
    return SerialFailureText(step, static_cast<uint32_t>(code), deviceText.empty() ? dev.ErrorText(code) : deviceText);
}

// The failure of the open port left for the pump.
void LeaveFailureCode(Terminal& t, std::string_view step, int code, const std::string& deviceText = {}) {
    CloseCommHandle(t.link, *t.io.device);
    t.link.CommErrorText.Set(
        FailureMessage(*t.io.device, step, code, deviceText),
        PortFailureHint(step, code, DevicePath(t.link.PortName()), static_cast<uint32_t>(t.link.Baud()), {}));
}

// Why a device path is not even tried, or 0. A name with control characters
// is a typing slip or a hostile text, never a port; a path past the system's
// limit could only be opened cut short, as some other file.
int PathRefusal(const std::string& path) {
    const bool control = std::any_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    // A C1 control as UTF-8 (U+0080..U+009F) acts on a terminal just the same.
    bool c1 = false;
    for (size_t i = 0; i + 1 < path.size() && !c1; ++i)
        c1 = path[i] == '\xC2' && static_cast<unsigned char>(path[i + 1]) < 0xA0 &&
             static_cast<unsigned char>(path[i + 1]) >= 0x80;
    if (control || c1) return EINVAL;
    if (path.size() > kMaxPathLength) return ENAMETOOLONG;
    return 0;
}

// What was waiting to be written goes with the line, but not silently: the
// trace says how much. A watched piece learns where it was cut.
void DropTxQueue(Terminal& t) {
    const uint32_t unsent = t.link.TxQueue.Size();
    t.link.TxQueue.Clear();
    if (unsent == 0) return;
    t.io.trace->AddPlainLine("NOTE: " + std::to_string(unsent) + (unsent == 1 ? " byte" : " bytes") +
                             " not sent: the port closed");
}

// A read or write failure: offline first, so nothing touches the port again.
void FailIoCode(Terminal& t, std::string_view step, int code) {
    t.link.CommState = kOffline;
    DropTxQueue(t);
    LeaveFailureCode(t, step, code);
}

// Takes the code and the device's words first: closing may overwrite them.
void FailIo(Terminal& t, std::string_view step) {
    const int code = t.io.device->LastError();
    const std::string text = t.io.device->FailureText();
    t.link.CommState = kOffline;
    DropTxQueue(t);
    LeaveFailureCode(t, step, code, text);
}

void FailIoException(Terminal& t, std::string_view step) {
    t.link.CommState = kOffline;
    DropTxQueue(t);
    CloseCommHandle(t.link, *t.io.device);
    t.link.CommErrorText.Set(ExceptionText(step));
}

// Whether a driver that takes nothing may be held by the board rather than
// stalled. With RTS/CTS the line says so itself: CTS low. With XON/XOFF the
// driver keeps its XOFF state to itself, so every stall may be the board's
// hold; a dead line then still closes by its own failure (a hang-up fails
// the write, a removed adapter the watcher's check). A port whose modem
// lines cannot be read is not taken as held.
bool HeldByFlowControl(Terminal& t) {
    switch (t.link.Line.Flow) {
        case LineFlow::XonXoff: return true;
        case LineFlow::RtsCts: {
            ModemLines lines;
            return t.io.device->ModemStatus(t.link.CommHandle.load(), lines) && !lines.Cts;
        }
        case LineFlow::None: break;
    }
    return false;
}

// Hands the driver what it has room for, oldest bytes first, at most a
// short string per call: some drivers (a pseudo-terminal) free their room
// only in the pieces they were given, and small pieces keep a slow line
// moving. False when the write failed, or when the driver has taken nothing
// for longer than the stall bound; the port is then closed, message pending.
bool DrainTxQueue(Terminal& t) {
    SerialDevice& dev = *t.io.device;
    const SerialDevice::Handle h = t.link.CommHandle.load();
    bool progress = false;
    while (!t.link.TxQueue.Empty()) {
        uint32_t n = 0;
        const uint8_t* front = t.link.TxQueue.Front(n);
        n = std::min<uint32_t>(n, ShortString::kLimit);
        const int64_t took = dev.Write(h, front, n);
        if (took < 0) {
            FailIo(t, kWriteStepName);
            return false;
        }
        const uint32_t written = static_cast<uint32_t>(std::min<int64_t>(took, n));
        t.tap.Sent(front, written, [&t] { return t.Now(); });
        t.link.TxQueue.Pop(written);
        if (written > 0) progress = true;
        if (written < n) break;  // the driver is full for now
    }
    if (progress || t.link.TxQueue.Empty()) {
        t.link.TxStallTick = t.Now();
        t.link.Line.TxMovedTick = t.link.TxStallTick;
    } else if (HeldByFlowControl(t)) {
        t.link.TxStallTick = t.Now();  // the board's hold is no stall of the driver
    } else if (t.Elapsed(t.link.TxStallTick) > WriteStallBoundMs(t.link.Baud())) {
        FailIoCode(t, kWriteStepName, ETIMEDOUT);
        return false;
    }
    return true;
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
    if (IsNetworkPortName(portName)) return portName;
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

namespace {

void CloseTaken(SerialDevice& device, int h) {
    try {
        device.Close(h);
    } catch (...) {
        // A failed close leaves nothing we could do better.
    }
}

}  // namespace

void CloseCommHandle(LinkState& link, SerialDevice& device) {
    int h = link.CommHandle.exchange(SerialDevice::kInvalidHandle);
    if (h != SerialDevice::kInvalidHandle) CloseTaken(device, h);
}

bool CloseCommHandleIfStill(LinkState& link, SerialDevice& device, int handle) {
    if (handle == SerialDevice::kInvalidHandle) return false;
    if (!link.CommHandle.compare_exchange_strong(handle, SerialDevice::kInvalidHandle)) return false;
    CloseTaken(device, handle);
    return true;
}

void ClosePort(Terminal& t) {
    t.link.CommState = kOffline;
    DropTxQueue(t);
    CloseCommHandle(t.link, *t.io.device);
}

void LeaveRefusal(LinkState& link, SerialDevice& device, std::string_view step, const std::string& deviceText,
                  std::string advice) {
    link.CommErrorText.Set(FailureMessage(device, step, EINVAL, deviceText), std::move(advice));
}

int LineSettingsRefusal(const LineSettings& line) {
    const bool rate = line.BaudRate > 0 && line.BaudRate <= 0x7FFFFFFFu;
    const bool data = line.ByteSize >= 5 && line.ByteSize <= 8;
    const bool parity = line.Parity != '\0' && std::string_view("noems").find(line.Parity) != std::string_view::npos;
    const bool stop = line.StopBits == 1 || line.StopBits == 2;
    return rate && data && parity && stop ? 0 : EINVAL;
}

OpenedPort OpenOnDevice(SerialDevice& dev, const std::string& portName, const LineSettings& line) {
    OpenedPort out;
    const std::string path = DevicePath(portName);
    SerialDevice::Handle h = SerialDevice::kInvalidHandle;
    std::string_view step = kOpenStepName;
    // Takes the code and the words first: closing may overwrite them.
    auto fail = [&](int code, const std::string& deviceText) {
        if (h != SerialDevice::kInvalidHandle) dev.Close(h);
        const std::string holder = (step == kOpenStepName && code == EBUSY) ? dev.DescribeHolder(path) : std::string();
        out.handle = SerialDevice::kInvalidHandle;
        out.text = FailureMessage(dev, step, code, deviceText);
        out.hint = PortFailureHint(step, code, path, line.BaudRate, holder);
        return out;
    };
    auto failed = [&] {
        const int code = dev.LastError();
        return fail(code, dev.FailureText());
    };
    try {
        if (const int refused = PathRefusal(path)) return fail(refused, {});
        h = dev.Open(path);
        if (h == SerialDevice::kInvalidHandle) return failed();
        if (const std::string unchecked = dev.OpenNote(); !unchecked.empty())
            out.note =
                "NOTE: " + VisiblePath(path) + ": " + unchecked + "; one of them may have the port open without a lock";
        step = kCheckOpenStepName;
        if (!dev.CheckOpen(h)) return failed();
        // Asked only to learn that the port is a serial line: the settings
        // given replace whatever another program left.
        step = kGetSettingsStepName;
        if (!dev.GetLineSettings(h, out.line)) return failed();
        step = kParseSettingsStepName;
        if (const int refused = LineSettingsRefusal(line)) return fail(refused, {});
        out.line = line;
        step = kConfigureStepName;
        if (!dev.Configure(h, out.line)) return failed();
        step = kNonBlockingStepName;
        if (!dev.SetNonBlocking(h)) return failed();
        out.handle = h;
    } catch (...) {
        try {
            if (h != SerialDevice::kInvalidHandle) dev.Close(h);
        } catch (...) {
            // Nothing better to do with a close that fails too.
        }
        out.handle = SerialDevice::kInvalidHandle;
        out.text = ExceptionText(step);
        out.hint.clear();
    }
    return out;
}

void InstallPort(Terminal& t, const std::string& portName, const OpenedPort& opened) {
    LinkState& s = t.link;
    s.OpenNote = opened.note;
    if (!opened.Ok()) {
        s.CommErrorText.Set(opened.text, opened.hint);
        return;
    }
    if (!opened.note.empty()) t.io.trace->AddPlainLine(opened.note);
    const uint32_t now = t.Now();
    t.escFilter.Restart(now);
    const LineFlow flow = opened.line.XonXoff   ? LineFlow::XonXoff
                          : opened.line.CtsFlow ? LineFlow::RtsCts
                                                : LineFlow::None;
    s.Opened(opened.handle, portName, static_cast<int32_t>(opened.line.BaudRate), flow, now);
}

void OpenPort(Terminal& t, const std::string& portName, const LineSettings& line) {
    t.link.CommState = kOffline;
    DropTxQueue(t);
    CloseCommHandle(t.link, *t.io.device);
    InstallPort(t, portName, OpenOnDevice(*t.io.device, portName, line));
}

uint32_t ReadPortInto(Terminal& t, uint8_t* dst, uint32_t max) {
    LinkState& s = t.link;
    if (s.ReadBusy || s.CommState.load() < kOnline || max == 0) return 0;
    BusyGuard busy(s.ReadBusy);
    std::string_view step = kQueuedBytesStepName;
    uint32_t result = 0;
    try {
        SerialDevice& dev = *t.io.device;
        const SerialDevice::Handle h = s.CommHandle.load();
        const int64_t waiting = dev.QueuedBytes(h);
        if (waiting < 0) {
            FailIo(t, step);
        } else if (const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(max, waiting)); n > 0) {
            step = kReadStepName;
            const int64_t got = dev.Read(h, dst, n);
            if (got < 0) {
                FailIo(t, step);
            } else if (got > 0) {
                result = static_cast<uint32_t>(std::min<int64_t>(got, n));
                s.LastRxTick = t.Now();
                ++s.RxReads;
                t.tap.Received(dst, result, [&s] { return s.LastRxTick; });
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
    LinkState& s = t.link;
    if (s.WriteBusy || s.CommState.load() < kOnline) return false;
    // All or nothing: a piece that does not fit behind what waits is refused.
    if (!s.TxQueue.Fits(str.len)) return false;
    BusyGuard busy(s.WriteBusy);
    bool result = false;
    try {
        if (s.TxQueue.Empty()) {
            s.TxStallTick = t.Now();
            s.Line.TxMovedTick = s.TxStallTick;
            if (str.len == 0) {
                // Nothing to queue, but the driver is still asked, so a dead
                // line fails here as well.
                if (t.io.device->Write(s.CommHandle.load(), str.data, 0) < 0) {
                    FailIo(t, kWriteStepName);
                    return false;
                }
            }
        }
        s.TxQueue.Push(str.data, str.len);
        if (DrainTxQueue(t)) {
            s.LastTxTick = t.Now();
            result = true;
        }
    } catch (...) {
        FailIoException(t, kWriteStepName);
        result = false;
    }
    return result;
}

bool WritePortWatched(Terminal& t, ShortString str) {
    const uint64_t first = t.link.TxQueue.PushedTotal();
    if (!WritePort(t, str)) return false;
    t.link.TxQueue.Watch(first, str.len);
    return true;
}

WatchedWrite WatchedWriteFate(const Terminal& t) {
    return {static_cast<uint32_t>(t.link.TxQueue.WatchedLeft()), t.link.TxQueue.WatchedDropped()};
}

void DrainPort(Terminal& t) {
    if (t.link.WriteBusy || t.link.TxQueue.Empty()) return;
    const int32_t state = t.link.CommState.load();
    if (state == kOffline) {
        // Closed by the watcher's thread, which leaves the queue to us.
        DropTxQueue(t);
        return;
    }
    if (state != kOnline) {
        // While the watcher checks the port nothing may move, and that is
        // no stall of the driver.
        t.link.TxStallTick = t.Now();
        return;
    }
    BusyGuard busy(t.link.WriteBusy);
    try {
        DrainTxQueue(t);
    } catch (...) {
        FailIoException(t, kWriteStepName);
    }
}

uint32_t TxWaiting(const Terminal& t) { return t.link.TxQueue.Size(); }

void DiscardTxQueue(LinkState& link) { link.TxQueue.Clear(); }

bool LineHeld(const Terminal& t, uint32_t now) {
    const LinkState& s = t.link;
    return s.CommState.load() == kOnline && s.Line.Flow != LineFlow::None && !s.TxQueue.Empty() &&
           now - s.Line.TxMovedTick >= kLineHeldMs;
}

bool TxPending(const Terminal& t) { return t.link.CommState.load() == kOnline && !t.link.TxQueue.Empty(); }

uint32_t WriteStallBoundMs(int32_t baud) {
    if (baud <= 0) return kMinWriteStallMs;
    // Ten bits a byte on the line: start, eight data bits, stop.
    const uint64_t queueMs = uint64_t{kTxDriverQueueBytes} * 10 * 1000 / static_cast<uint64_t>(baud);
    return static_cast<uint32_t>(std::max<uint64_t>(kMinWriteStallMs, queueMs));
}

}  // namespace vex

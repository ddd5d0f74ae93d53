// The serial link's operations above the device seam: open, read, write and
// close one port. GUI thread only (the port-loss watcher keeps to its own
// hand-over of CommState). Failures never surface here: the port is closed,
// CommState becomes 0 and one message is left in CommErrorText, replacing any
// still pending, for the receive pump to show. Every byte read (ReadPortInto)
// and every byte the driver takes (the write queue's drain) is told to the
// terminal's PortTap (t.tap) on the way, with its tick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_string.h"
#include "model/link_state.h"
#include "seams/serial_device.h"

namespace vex {

class Terminal;

// Opens and configures the port with the line settings; the outcome is
// CommState: 2 open, 0 failed with the reason in CommErrorText. Any port
// already open is closed first.
void OpenPort(Terminal& t, const std::string& portName, const LineSettings& line);

// A connection refused before any device is asked, shown as the step's
// failure with EINVAL (deviceText in place of the system's words when
// given) and the advice under it; pending as any failure is.
void LeaveRefusal(LinkState& link, SerialDevice& device, std::string_view step, const std::string& deviceText,
                  std::string advice);

// Why a line cannot be asked of any port (EINVAL), or 0: a rate of zero
// (a hang-up to the driver) or past a signed 32-bit count, data bits other
// than 5 to 8, a parity other than n, o, e, m, s, stop bits other than 1 or 2.
int LineSettingsRefusal(const LineSettings& line);

// What opening a port on the device gave: the open handle with its line and
// a note of what the open could not check, or the failure's text and the
// advice under it (the handle then closed).
struct OpenedPort {
    SerialDevice::Handle handle = SerialDevice::kInvalidHandle;
    LineSettings line;
    std::string text;
    std::string hint;
    std::string note;
    bool Ok() const { return handle != SerialDevice::kInvalidHandle; }
};

// OpenPort's steps on the device alone: no terminal is touched, so a port
// that takes long to open (a network port's connect) can be opened on a
// thread of its own while the terminal goes on.
OpenedPort OpenOnDevice(SerialDevice& dev, const std::string& portName, const LineSettings& line);

// OpenPort's end on the GUI thread, with the port offline and closed: the
// opened port goes online under portName, its note (if any) in the trace
// and in LinkState::OpenNote, or its failure is left pending.
void InstallPort(Terminal& t, const std::string& portName, const OpenedPort& opened);

// True when 1 to 255 received bytes stand in buf; false when nothing was
// read (nothing waiting, not online, or a failure that closed the port).
bool ReadPort(Terminal& t, ShortString& buf);

// The same into dst, up to max bytes in one read of what the driver holds;
// the number of bytes read, 0 as ReadPort's false.
uint32_t ReadPortInto(Terminal& t, uint8_t* dst, uint32_t max);

// True when the bytes are taken: queued, in order, behind whatever still
// waits, and handed to the driver as far as it has room now; the rest
// follows on DrainPort. False, with nothing taken, when not online, when
// busy, when the queue has no room for all of them, or when the write
// failed (the port is then closed and the message pending). Never waits.
bool WritePort(Terminal& t, ShortString s);

// WritePort, and the bytes are watched on their way to the driver, so the
// caller can tell how many left should the port close before all did. One
// watched write at a time: the paste's piece.
bool WritePortWatched(Terminal& t, ShortString s);

// The watched write's bytes the driver has taken, in order from its first;
// dropped: the port closed (and the queue was dropped) before the rest left.
struct WatchedWrite {
    uint32_t left = 0;
    bool dropped = false;
};
WatchedWrite WatchedWriteFate(const Terminal& t);

// Hands the driver what waits, as far as it has room; Timer1 calls it on
// every tick, and the window may call it whenever the port turns writable.
// A driver that takes no byte for WriteStallBoundMs fails the write, which
// closes the port. Whatever the queue held when the port closes, by any
// road, is named in the trace as a note with its count of unsent bytes.
void DrainPort(Terminal& t);

// Drops what waits for the driver, without a word: a cancelled transfer's
// bytes, so its cancel goes out next.
void DiscardTxQueue(LinkState& link);

// Bytes taken by WritePort that the driver has not yet; 0 when all are gone.
uint32_t TxWaiting(const Terminal& t);
// Online with bytes waiting: the window's cue to watch for writability.
bool TxPending(const Terminal& t);

// Under flow control a driver that takes nothing may be held by the board:
// with RTS/CTS while CTS reads low, with XON/XOFF always (the driver does
// not tell whether an XOFF holds it). Such a hold restarts the stall bound,
// so the port stays open as long as the board holds it; a dead line still
// fails, by the bound where CTS is high or by its own hang-up.
//
// Whether the board has held the line for kLineHeldMs: flow control on, bytes
// waiting, and the driver has taken none of them since. The status line says so.
constexpr uint32_t kLineHeldMs = 500;
bool LineHeld(const Terminal& t, uint32_t now);

// A driver that takes nothing for this long has stalled: at least 5 s, and
// longer on a slow line, where a driver may free its room only in pieces of
// up to its transmit queue (1024 bytes) at a time.
constexpr uint32_t kMinWriteStallMs = 5000;
constexpr uint32_t kTxDriverQueueBytes = 1024;
uint32_t WriteStallBoundMs(int32_t baud);

// The disconnect: CommState to 0, then the handle closed; no message.
// Closing a port that is not open does nothing.
void ClosePort(Terminal& t);

// Closes CommHandle, if any, leaving CommState alone; for closers that
// order the moves themselves (the port-loss watcher, from its own thread:
// the handle is taken out atomically, so it is closed once whoever races).
void CloseCommHandle(LinkState& link, SerialDevice& device);

// Closes CommHandle only if it still holds handle, and says whether it did;
// for the port-loss watcher, whose check must not close a port that the GUI
// thread closed (and perhaps opened anew) while the check ran.
bool CloseCommHandleIfStill(LinkState& link, SerialDevice& device, int handle);

// The device path for a port name: an absolute path or a network address
// as given, any other name under /dev/; never cut. OpenPort refuses, at "CreateFile", a path
// longer than the system opens (ENAMETOOLONG) or one holding control
// characters (EINVAL), without asking the device.
std::string DevicePath(const std::string& portName);

// "Serial I/O error: <step> failed\r(<code>)  \"<system text>\"", the text
// without its trailing blanks, control characters and full stops.
std::string SerialFailureText(std::string_view step, uint32_t code, std::string_view systemText);

}  // namespace vex

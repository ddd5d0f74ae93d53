// The serial link's operations above the device seam: open, read, write and
// close one port. GUI thread only (the port-loss watcher keeps to its own
// hand-over of CommState). Failures never surface here: the port is closed,
// CommState becomes 0 and one message is left in CommErrorText, replacing any
// still pending, for the receive pump to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_string.h"

namespace vex {

class Terminal;

// Opens and configures the port; the outcome is CommState: 2 open, 0 failed
// with the reason in CommErrorText. Any port already open is closed first.
// settings is "baud=N parity=n data=8 stop=1" or the like.
void OpenPort(Terminal& t, const std::string& portName, const std::string& settings);

// True when 1 to 255 received bytes stand in buf; false when nothing was
// read (nothing waiting, not online, or a failure that closed the port).
bool ReadPort(Terminal& t, ShortString& buf);

// True when the driver took every byte; does nothing unless online.
bool WritePort(Terminal& t, ShortString s);

// The disconnect: CommState to 0, then the handle closed; no message.
// Closing a port that is not open does nothing.
void ClosePort(Terminal& t);

// Closes CommHandle, if any, leaving CommState alone; for closers that
// order the moves themselves (the port-loss watcher, from its own thread:
// the handle is taken out atomically, so it is closed once whoever races).
void CloseCommHandle(Terminal& t);

// Closes CommHandle only if it still holds handle, and says whether it did;
// for the port-loss watcher, whose check must not close a port that the GUI
// thread closed (and perhaps opened anew) while the check ran.
bool CloseCommHandleIfStill(Terminal& t, int handle);

// The device path for a port name: an absolute path as given, any other
// name under /dev/; cut to its first 80 characters.
std::string DevicePath(const std::string& portName);

// "Serial I/O error: <step> failed\r(<code>)  \"<system text>\"", the text
// without its trailing blanks, control characters and full stops.
std::string SerialFailureText(std::string_view step, uint32_t code, std::string_view systemText);

}  // namespace vex

// What a user can do about a failed port: one or two plain sentences that go
// under the fixed failure text, naming the port and the likely cause
// (permissions, a missing device, a mistyped baud rate, another program
// holding the port). Pure text work, no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex {

// A path as it can be shown: control characters (C0, DEL, C1) as visible
// \xNN escapes, a backslash doubled, and anything longer than maxChars
// shortened in the middle with "..." (escapes are never cut in two).
std::string VisiblePath(std::string_view path, size_t maxChars = 96);

// The advice for a failure of step with the system's error code, for the
// device path and the baud rate OpenPort was given (0: none); holder names
// the process that holds a busy port ("pid 1234 (minicom)"), empty when
// nothing tells. Empty when there is nothing to add.
std::string PortFailureHint(std::string_view step, int code, std::string_view devicePath, uint32_t baud,
                            std::string_view holder);

}  // namespace vex

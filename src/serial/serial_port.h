// The serial link's three operations above the device seam. GUI thread only.
// Failures never surface here: the port is closed, CommState becomes 0 and
// the message is left in CommErrorText for the receive pump to show.
#pragma once

#include <string>

#include "core/short_string.h"

namespace vex {

class Terminal;

// True when the platform accepted the write; does nothing unless online.
bool WritePort(Terminal& t, ShortString s);

}  // namespace vex

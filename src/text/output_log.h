// The output log: the raw bytes that reached the screen, while logging.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

// Writes one byte to the log and flushes it; a failed write closes the log.
void LogChar(Terminal& t, uint8_t ch);

}  // namespace vex

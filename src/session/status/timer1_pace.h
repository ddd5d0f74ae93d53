// How soon the 15 ms tick has something new to show, so an idle window
// sleeps between the changes of its status line instead of waking 67 times
// a second. The window sets Timer1's next interval from it after each tick
// and goes back to 15 ms on any event of its own; GUI thread.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

// 15 ms while anything moves (bytes in the last second, a break, a paste,
// unread ring bytes, bytes waiting to be written, a message waiting); while
// online and a "time since" label counts tenths (up to a minute), until the
// next tenth of the newer of the two; otherwise until the next blink phase
// change.
uint32_t Timer1DelayMs(const Terminal& t, uint32_t now);

}  // namespace vex

// The receive ring: 65536 bytes with one slot always empty, filled by the
// port polling and drained by the receive pump, both on the GUI thread.
// No count is kept: RxHead and RxTail say everything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/terminal_state.h"

namespace vex {

class Terminal;

// Stores one byte at RxHead; drops it when the ring is full (false).
inline bool RingPut(TerminalState& s, uint8_t b) {
    const uint32_t next = (s.RxHead + 1) & kRingMask;
    if (next == s.RxTail) return false;
    s.RxRing[s.RxHead] = b;
    s.RxHead = next;
    return true;
}

// Stores as many of the n bytes as the ring has room for, in order, and
// returns how many that was; the rest are the caller's to keep or drop.
inline size_t RingPutBytes(TerminalState& s, const uint8_t* bytes, size_t n) {
    size_t i = 0;
    while (i < n && RingPut(s, bytes[i])) ++i;
    return i;
}

// Bytes received and not yet interpreted: 0..65535.
inline uint32_t RingCount(const TerminalState& s) { return (s.RxHead - s.RxTail) & kRingMask; }

// Share of the ring in use, 0..99, for the status line.
int RingFillPercent(const Terminal& t);

// Discards every byte not yet interpreted; the next byte received lands
// where the pump would have read next.
void RingClear(Terminal& t);

}  // namespace vex

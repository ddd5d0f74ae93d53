/*
 * Works from the two indices alone: RingClear moves RxHead back to RxTail and leaves the bytes.
 */
#include "serial/rx_ring.h"

#include <algorithm>

#include "model/terminal.h"

namespace vex {

int RingFillPercent(const Terminal& t) {
    const uint32_t percent = RingCount(t.st) * 100u / kRingSize;
    return static_cast<int>(std::min<uint32_t>(99, percent));
}

void RingClear(Terminal& t) { t.st.RxHead = t.st.RxTail; }

}  // namespace vex

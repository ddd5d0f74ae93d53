// What the keyboard and the mouse reports remember between events.
#pragma once

#include <cstdint>

namespace vex {

struct InputState {
    uint8_t LastKey = 0;                   // the last key byte sent
    bool MouseReport = false;              // the board asked for mouse reports (ESC [ ? 9 h)
    int32_t MouseMode = 0;                 // 0 X10, 1 SGR, 2 URXVT
    int32_t MouseCol = -1, MouseRow = -1;  // the cell last reported
};

}  // namespace vex

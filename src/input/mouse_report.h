// Mouse reports as the remote side asked for them: the cell under a pixel of
// the text screen, and the bytes of a left-button press in X10, SGR or URXVT
// form. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

namespace vex {

struct MouseCell {
    int32_t col;
    int32_t row;
};

// x, y in pixels from the text layer's top-left corner; left of or above it
// gives 0 or less, right of or below it beyond 80 or 24.
MouseCell CellAt(double x, double y, int cellWidth, int cellHeight);

// The report of a left press at col, row (1..80, 1..24) for mouseMode 0
// (X10), 1 (SGR) or 2 (URXVT); empty for any other mode.
std::string MouseReportBytes(int32_t mouseMode, int32_t col, int32_t row);

}  // namespace vex

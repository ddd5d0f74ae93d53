#include "input/mouse_report.h"

namespace vex {

MouseCell CellAt(double x, double y, int cellWidth, int cellHeight) {
    // Truncated toward zero, so a point just left of the screen is column 0.
    return {static_cast<int32_t>(x / cellWidth + 1), static_cast<int32_t>(y / cellHeight + 1)};
}

std::string MouseReportBytes(int32_t mouseMode, int32_t col, int32_t row) {
    switch (mouseMode) {
        case 0: return std::string("\x1b[M ") + static_cast<char>(col + 32) + static_cast<char>(row + 32);
        case 1: return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M";
        case 2: return "\x1b[32;" + std::to_string(col) + ";" + std::to_string(row) + "M";
        default: return {};
    }
}

}  // namespace vex

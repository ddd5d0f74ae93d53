// Reading the terminal's answers to the board's two requests: the graphics
// size report ("640, 288" and CR) and the cursor position report
// (ESC [ row ; column R). Used by the board session on the board's thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace vex::demo {

// True when text (without its CR) is "<width>, <height>", both positive.
bool ParseSizeReport(std::string_view text, int& width, int& height);

// Finds cursor reports in a stream of bytes, one byte at a time; anything
// else in between is skipped.
class CursorReportScanner {
public:
    // True when b completes a report; Row() and Column() then hold it.
    bool Feed(uint8_t b);
    int Row() const { return row_; }
    int Column() const { return column_; }

private:
    enum class Step { Idle, Escape, Row, Column };
    // Larger numbers are not a position on any screen.
    static constexpr int kMaxValue = 99999;

    Step step_ = Step::Idle;
    int row_ = 0;
    int column_ = 0;
    int digits_ = 0;
};

}  // namespace vex::demo

/*
 * Turns the terminal's two kinds of answer into numbers, by two routes that share only the digit
 * test. The size report is parsed as one complete text, while the cursor report is picked out of a
 * byte stream by a small state machine that keeps its step between calls.
 */
#include "app/demo/reports.h"

namespace vex::demo {

namespace {

bool Digit(uint8_t b) { return b >= '0' && b <= '9'; }

// A run of one to five digits at the front of text, taken off it.
bool TakeNumber(std::string_view& text, int& value) {
    size_t n = 0;
    value = 0;
    while (n < text.size() && n < 5 && Digit(static_cast<uint8_t>(text[n]))) value = value * 10 + (text[n++] - '0');
    text.remove_prefix(n);
    return n > 0;
}

}  // namespace

bool ParseSizeReport(std::string_view text, int& width, int& height) {
    int w = 0, h = 0;
    // TakeNumber leaves a sixth digit in text, so "123456, 200" fails here at the separator. On
    // failure width and height stay untouched.
    if (!TakeNumber(text, w) || text.substr(0, 2) != ", ") return false;
    text.remove_prefix(2);
    if (!TakeNumber(text, h) || !text.empty() || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

bool CursorReportScanner::Feed(uint8_t b) {
    if (b == 0x1B) {
        step_ = Step::Escape;
        return false;
    }
    switch (step_) {
        case Step::Idle: return false;
        case Step::Escape:
            step_ = b == '[' ? Step::Row : Step::Idle;
            row_ = column_ = digits_ = 0;
            return false;
        case Step::Row:
            // Tested before the digit is added: 9999 may still grow to 99999, but 10000 takes no
            // further digit and the report is dropped.
            if (Digit(b) && row_ <= kMaxValue / 10) {
                row_ = row_ * 10 + (b - '0');
                ++digits_;
            } else if (b == ';' && digits_ > 0) {
                step_ = Step::Column;
                digits_ = 0;
            } else {
                step_ = Step::Idle;
            }
            return false;
        case Step::Column:
            if (Digit(b) && column_ <= kMaxValue / 10) {
                column_ = column_ * 10 + (b - '0');
                ++digits_;
                return false;
            }
            step_ = Step::Idle;
            return b == 'R' && digits_ > 0;
    }
    return false;
}

}  // namespace vex::demo

// The text of the select-and-copy view: a snapshot of the screen's
// characters, one line per row, and the part of it a selection covers.
// Pure functions over the screen grid; GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/terminal_state.h"

namespace vex {

using ViewLines = std::array<std::string, kScreenRows>;

// Row r's 80 bytes, control bytes as spaces, trailing spaces removed.
ViewLines SelectViewLines(const ScreenTextGrid& grid);

// The view's whole text: the 24 lines joined by CR LF, none after the last.
std::string SelectViewText(const ViewLines& lines);

// A cell of the view, 1-based like the screen.
struct ViewCell {
    int col;
    int row;
    friend bool operator==(const ViewCell&, const ViewCell&) = default;
};

// The characters from cell a to cell b inclusive, in reading order whichever
// comes first; line breaks between rows as "\n"; a selection past a line's
// end takes no trailing blanks. As UTF-8, each byte in the font's charset.
std::string SelectedText(const ViewLines& lines, ViewCell a, ViewCell b, uint8_t charset);

}  // namespace vex

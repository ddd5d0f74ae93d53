// Trace lines of decided escape sequences and graphics commands. Called from
// the filters on the GUI thread; nothing is formatted or counted while the
// trace window is hidden. The separator comes from a keyboard command.
#pragma once

#include <string_view>

namespace vex {

class Terminal;

// Writes "NNNNNN  " + tag + body as one line; body bytes go as they came.
void AddTraceLine(Terminal& t, std::string_view tag, std::string_view body);

// A line of 24 underscores and an empty line, unnumbered and uncounted. Added
// while the window is hidden too, so the mark is there when it is opened.
void AddTraceSeparator(Terminal& t);

}  // namespace vex

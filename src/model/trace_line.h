// Trace lines of decided escape sequences and graphics commands. Called from
// the filters on the GUI thread; nothing is formatted or counted while the
// trace window is hidden.
#pragma once

#include <string_view>

namespace vex {

class Terminal;

// Writes "NNNNNN  " + tag + body as one line; body bytes go as they came.
void AddTraceLine(Terminal& t, std::string_view tag, std::string_view body);

}  // namespace vex

// The main window's mouse, headless: the cell under the mouse for the status
// line, left presses reported to the remote side when it asked for them, the
// wheel as cursor up and down. The window passes positions in text-layer
// pixels; GUI thread.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

// onCursor: the press or move was over the cursor block, which stands for
// the cursor's own cell.
void FormMouseMove(Terminal& t, double x, double y, bool onCursor);  // the mouse cell for Label8
void FormMouseDown(Terminal& t, bool leftButton, double x, double y, bool onCursor);  // a click report to the board
void FormMouseWheel(Terminal& t, int delta);  // the wheel as cursor keys to the board

}  // namespace vex

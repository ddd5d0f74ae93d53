// The main window's mouse, headless: the cell under the mouse for the status
// line, left presses reported to the remote side when it asked for them, the
// wheel as cursor up and down. The window passes positions in text-layer
// pixels; GUI thread.
#pragma once

#include <cstdint>

#include "model/cell_metrics.h"
#include "model/input_state.h"
#include "model/screen_state.h"

namespace vex {

class Terminal;

// onCursor: the press or move was over the cursor block, which stands for
// the cursor's own cell.
// The mouse cell for Label8.
void FormMouseMove(InputState& input, const ScreenState& screen, const CellMetrics& cell, double x, double y,
                   bool onCursor);
void FormMouseDown(Terminal& t, bool leftButton, double x, double y, bool onCursor);  // a click report to the board
void FormMouseWheel(Terminal& t, int delta);  // the wheel as cursor keys to the board

}  // namespace vex

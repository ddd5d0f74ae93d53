// Making a working terminal, in one place for every builder: the window, the
// replay tool, the benchmarks, the fuzzer and the tests. GUI thread.
#pragma once

#include <memory>

#include "render/cell_font.h"

namespace vex {

class Terminal;

// What a cell is made of: a font, and either the font's own width for the
// cell (automatic) or a width set by hand (manual; 0 keeps the font's).
struct CellChoice {
    std::shared_ptr<CellFont> font;
    bool autoSize = true;
    int manualWidth = 0;
};

// A freshly built terminal: the cell font on the Cursor control, both layers
// built for its cell size and cleared, the graphics layer hidden, the cursor
// home, the three "last" ticks stamped now, and replies sent through
// WritePort. The font remembered as the default is the built-in terminal font.
void BringUp(Terminal& t, CellChoice cells);

// The common steps of a font change: the new cell size, both layers rebuilt
// and cleared, the cursor home. Graphics visibility and pen are kept.
void ChangeCells(Terminal& t, CellChoice cells);

// Every state variable back to its initial value and both layers cleared,
// keeping cells, font and seams: a terminal as BringUp left it, without the
// cost of building the layers again (the fuzzer reuses one per process).
void ResetTerminal(Terminal& t);

}  // namespace vex

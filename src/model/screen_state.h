// The text screen's state: its cells, the cursor cell, the scroll
// region and the pen (colours, styles) with the saved cursor. Written by the
// text screen and the escape interpreter; the full reset, the colour menu
// and the settings set the pen and its defaults.
#pragma once

#include <cstdint>

#include "base/terminal_types.h"
#include "model/screen_cells.h"

namespace vex {

struct ScreenState {
    ScreenCells ScreenText;              // the cells on screen: characters and looks
    int32_t CurCol = 1;                  // cursor column, 1..80 (81: wrap pending)
    int32_t CurRow = 1;                  // cursor row, 1..24
    int32_t ScrollTop = 1;               // the scroll region's first row
    int32_t ScrollBottom = kScreenRows;  // and its last
    int32_t CurFG = 7;                   // the pen's palette colours
    int32_t CurBG = 0;
    int32_t DefaultFG = 7;  // what a reset returns the pen to
    int32_t DefaultBG = 0;
    uint8_t CurStyle = 0;  // kStyleBold | kStyleUnderline
    bool CurDim = false;
    bool CurReverse = false;
    int32_t DimOption = 0;  // how dim text is drawn (the dim menu)
    uint8_t LastChar = 0;   // the last character put on screen
    // The cursor and pen saved by ESC 7; SavedCol -1 when none is saved.
    int32_t SavedCol = -1, SavedRow = -1;
    int32_t SavedFG = -1, SavedBG = -1;
    uint8_t SavedStyle = 0;
    bool SavedDim = false, SavedReverse = false;

    // The pen as a reset leaves it: default colours, no style.
    void ResetPen() {
        CurDim = false;
        CurReverse = false;
        CurStyle = 0;
        CurFG = DefaultFG;
        CurBG = DefaultBG;
    }
    // The whole screen as the scroll region.
    void ResetScrollRegion() {
        ScrollTop = 1;
        ScrollBottom = kScreenRows;
    }
    // The user's default foreground (the colour menu, the settings): the
    // pen takes it at once.
    void SetDefaultForeground(int32_t fg) {
        DefaultFG = fg;
        CurFG = fg;
    }
    // How dim text is drawn, 0..2 (the dim menu, the settings).
    void SetDimOption(int32_t mode) { DimOption = mode; }
    // The cursor cell changed since the status line last placed it. Set by
    // the text screen; cleared when the status line has placed the cursor
    // (and by the bring-up and the reset, which start from placed).
    bool CursorTouched() const { return cursorTouched_; }
    void TouchCursor() { cursorTouched_ = true; }
    void CursorPlaced() { cursorTouched_ = false; }

private:
    bool cursorTouched_ = false;
};

}  // namespace vex

// One character cell's size and font: the measure the Cursor control gives
// the drawing code (the window's cursor block is drawn at this size). Its
// auto-size flag says whether the cell width follows the font (automatic) or
// was set by hand (manual).
#pragma once

#include <memory>

#include "render/cell_font.h"

namespace vex {

struct CellMetrics {
    std::shared_ptr<CellFont> Font;
    bool AutoSize = true;
    int Width = 8;    // cell width in pixels
    int Height = 12;  // cell height in pixels

    // Auto size: the control fits its caption "_" in the current font.
    void FitToFont() {
        if (!Font) return;
        Height = Font->Height();
        if (AutoSize) Width = Font->TextWidth('_', 0);
    }
};

}  // namespace vex

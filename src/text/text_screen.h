// The 80 x 24 text screen: drawing a cell, moving the cursor, erasing and
// scrolling, and OutputChar, which acts on one byte of the output stream.
// GUI thread only. Coordinates are 1-based cells.
#pragma once

#include <cstdint>

#include "base/terminal_types.h"
#include "model/cell_metrics.h"
#include "model/screen_state.h"

namespace vex {

class Terminal;
class TextLayer;

// Rebuilds the text layer for the Cursor control's cell size and font.
void SetUpTextLayer(TextLayer& text, const CellMetrics& cell);

void PutGlyph(ScreenState& s, TextLayer& text, int col, int row, uint8_t ch);
void GotoXY(ScreenState& s, int col, int row);
void ClearArea(ScreenState& s, TextLayer& text, int x1, int y1, int x2, int y2);
void ScrollArea(Terminal& t, int x1, int y1, int x2, int y2, int dir);
void OutputChar(Terminal& t, uint8_t ch);

// The font and brush colour indices a glyph is drawn with now. Inline: it
// runs for every printable byte.
struct GlyphColours {
    int font;
    int brush;
};
inline GlyphColours CurrentGlyphColours(const ScreenState& s) {
    int fg = 8 + s.CurFG;
    int bg = s.CurBG;
    switch (s.DimOption) {
        case 0:
            if (s.CurDim) fg = s.CurFG;
            break;
        case 1: break;
        default:
            if (s.CurBG != 0) bg = 8 + s.CurBG;
            break;
    }
    if (s.CurReverse) return {bg, fg};
    return {fg, bg};
}

}  // namespace vex

// The 80 x 24 text screen: drawing a cell, moving the cursor, erasing and
// scrolling, and OutputChar, which acts on one byte of the output stream.
// GUI thread only. Coordinates are 1-based cells.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

// Rebuilds the text layer for the Cursor control's cell size and font.
void SetUpTextLayer(Terminal& t);

void PutGlyph(Terminal& t, int col, int row, uint8_t ch);
void GotoXY(Terminal& t, int col, int row);
void ClearArea(Terminal& t, int x1, int y1, int x2, int y2);
void ScrollArea(Terminal& t, int x1, int y1, int x2, int y2, int dir);
void OutputChar(Terminal& t, uint8_t ch);

// The font and brush colour indices a glyph is drawn with now.
struct GlyphColours {
    int font;
    int brush;
};
GlyphColours CurrentGlyphColours(const Terminal& t);

}  // namespace vex

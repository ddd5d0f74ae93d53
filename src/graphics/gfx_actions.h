// The layer-wide actions on the graphics layer, for the main window, the
// keyboard commands, the context menu and the font change; GUI thread only.
#pragma once

namespace vex {

class Terminal;

// At start-up: a black bitmap of 80 x 24 cells of the Cursor control's size,
// pen red and one pixel wide, brush black, hidden; the decimal separator of
// the system locale for command arguments.
void GfxSetUp(Terminal& t);
// "Clear GFX layer": blackens the whole layer and hides it; the pen is kept.
void GfxClearLayer(Terminal& t);
// The graphics part of the full reset: pen red and one pixel wide, brush
// black; the pen position is kept. The reset clears the layer as well.
void GfxResetPen(Terminal& t);
// After a font change: 80 x 24 cells of the new size, all black; visibility
// and drawing state are kept.
void GfxResize(Terminal& t);

}  // namespace vex

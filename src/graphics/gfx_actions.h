// The layer-wide actions on the graphics layer, for the main window, the
// keyboard commands, the context menu and the font change; GUI thread only.
#pragma once

#include "model/cell_metrics.h"
#include "model/gfx_layer.h"

namespace vex {

// At start-up: a black bitmap of 80 x 24 cells of the Cursor control's size,
// pen red and one pixel wide, brush black, hidden; the decimal separator of
// the system locale for command arguments.
void GfxSetUp(GfxLayer& g, const CellMetrics& cell);
// "Clear GFX layer": blackens the whole layer and hides it; the pen is kept.
void GfxClearLayer(GfxLayer& g);
// The graphics part of the full reset: pen red and one pixel wide, brush
// black; the pen position is kept. The reset clears the layer as well.
void GfxResetPen(GfxLayer& g);
// The terminal's reset: the pen as GfxResetPen leaves it, moved to 0,0, and
// the layer hidden (its pixels are cleared with the screens).
void GfxReset(GfxLayer& g);
// After a font change: 80 x 24 cells of the new size, all black; visibility
// and drawing state are kept.
void GfxResize(GfxLayer& g, const CellMetrics& cell);

}  // namespace vex

/*
 * Prepares, clears and resizes the graphics layer held in Terminal. Its size is computed from
 * t.cell at the time of the call, so a new cell size must be stored there before GfxResize runs.
 */
#include "graphics/gfx_actions.h"

#include <QLocale>

#include "model/terminal.h"
#include "graphics/gfx_draw.h"

namespace vex {

namespace {

void ClearAll(GfxLayer& g) { GfxClear(g, 0, 0, GfxWidth(g), GfxHeight(g)); }

// Only a one-byte separator can be told from the rest of a command.
char LocaleDecimalPoint() {
    const QString point = QLocale::system().decimalPoint();
    // Accepts printable ASCII except space: ',' is kept, while U+066B falls back to '.'.
    if (point.size() == 1 && point[0].unicode() > 0x20 && point[0].unicode() < 0x7F) return static_cast<char>(point[0].unicode());
    return '.';
}

}  // namespace

void GfxSetUp(Terminal& t) {
    GfxLayer& g = t.gfx;
    g.SetUp(kScreenCols * t.cell.Width, kScreenRows * t.cell.Height);
    g.BrushColor = kGfxBlack;
    g.PenColor = kGfxRed;
    g.PenWidth = 1;
    g.DecimalPoint = LocaleDecimalPoint();
    // Follows SetUp because ClearAll asks the layer for its extent.
    ClearAll(g);
    g.Visible = false;
}

void GfxClearLayer(Terminal& t) {
    ClearAll(t.gfx);
    t.gfx.Visible = false;
}

void GfxResetPen(Terminal& t) {
    GfxLayer& g = t.gfx;
    g.BrushColor = kGfxBlack;
    g.PenColor = kGfxRed;
    g.PenWidth = 1;
}

void GfxResize(Terminal& t) {
    t.gfx.SetUp(kScreenCols * t.cell.Width, kScreenRows * t.cell.Height);
    ClearAll(t.gfx);
}

}  // namespace vex

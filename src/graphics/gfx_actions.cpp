/*
 * Puts the graphics layer's size, pen, brush and visibility into known states, working directly on
 * the caller's GfxLayer.
 */
#include "graphics/gfx_actions.h"

#include <QLocale>

#include "base/terminal_types.h"
#include "graphics/gfx_draw.h"

namespace vex {

namespace {

// Covers the size g has at the time of the call, so SetUp must come first.
void ClearAll(GfxLayer& g) { GfxClear(g, 0, 0, GfxWidth(g), GfxHeight(g)); }

// Only a one-byte separator can be told from the rest of a command.
char LocaleDecimalPoint() {
    const QString point = QLocale::system().decimalPoint();
    // A separator outside printable ASCII, such as the Arabic U+066B, falls back to '.'.
    if (point.size() == 1 && point[0].unicode() > 0x20 && point[0].unicode() < 0x7F)
        return static_cast<char>(point[0].unicode());
    return '.';
}

}  // namespace

void GfxSetUp(GfxLayer& g, const CellMetrics& cell) {
    g.SetUp(kScreenCols * cell.Width, kScreenRows * cell.Height);
    g.BrushColor = kGfxBlack;
    g.PenColor = kGfxRed;
    g.PenWidth = 1;
    g.DecimalPoint = LocaleDecimalPoint();
    ClearAll(g);
    // Set after the clear, so the layer ends hidden whatever the clear does to Visible.
    g.Visible = false;
}

void GfxClearLayer(GfxLayer& g) {
    ClearAll(g);
    g.Visible = false;
}

void GfxResetPen(GfxLayer& g) {
    g.BrushColor = kGfxBlack;
    g.PenColor = kGfxRed;
    g.PenWidth = 1;
}

void GfxReset(GfxLayer& g) {
    GfxResetPen(g);
    g.PenX = g.PenY = 0;
    g.Visible = false;
}

void GfxResize(GfxLayer& g, const CellMetrics& cell) {
    // Cells of 8 x 12 give 640 x 288 pixels.
    g.SetUp(kScreenCols * cell.Width, kScreenRows * cell.Height);
    ClearAll(g);
}

}  // namespace vex

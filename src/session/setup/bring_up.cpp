/*
 * Builds, re-cells and resets a terminal from a few shared steps. The cell metrics come first,
 * because both layers are sized from them; then the layers are set up or resized, and last they
 * are cleared with the cursor home. The reset skips the layer setup and leaves the cell metrics to
 * ResetRecords.
 */
#include "session/setup/bring_up.h"

#include <memory>

#include "graphics/gfx_actions.h"
#include "graphics/gfx_draw.h"
#include "model/terminal.h"
#include "serial/serial_port.h"
#include "text/text_screen.h"

namespace vex {

namespace {

void ApplyCells(Terminal& t, CellChoice cells) {
    CellMetrics& c = t.cell;
    c.Font = std::move(cells.font);
    c.AutoSize = cells.autoSize;
    c.FitToFont();
    // Must follow FitToFont, so that a width set by hand has the last word; 0 leaves the cell as
    // FitToFont made it.
    if (!cells.autoSize && cells.manualWidth > 0) c.Width = cells.manualWidth;
}

void ClearScreens(Terminal& t) {
    ClearArea(t.screen, t.text, 1, 1, kScreenCols, kScreenRows);
    GfxClear(t.gfx, 0, 0, GfxWidth(t.gfx), GfxHeight(t.gfx));
    GotoXY(t.screen, 1, 1);
}

void StampTicks(Terminal& t) {
    const uint32_t now = t.Now();
    t.link.StampTicks(now);
    t.escFilter.Restart(now);
}

}  // namespace

void BringUp(Terminal& t, CellChoice cells) {
    t.replyPath = [](Terminal& term, ShortString reply) { return WritePort(term, reply); };
    t.display.DefaultFontName = "Terminal";
    t.display.DefaultFontCharset = kCharsetOem;
    ApplyCells(t, std::move(cells));
    SetUpTextLayer(t.text, t.cell);
    GfxSetUp(t.gfx, t.cell);
    ClearScreens(t);
    t.screen.CursorPlaced();
    StampTicks(t);
}

void ChangeCells(Terminal& t, CellChoice cells) {
    ApplyCells(t, std::move(cells));
    SetUpTextLayer(t.text, t.cell);
    GfxResize(t.gfx, t.cell);
    ClearScreens(t);
}

void ResetTerminal(Terminal& t) {
    // Copies, not references, so the values outlive ResetRecords and can be put back after it.
    const std::string fontName = t.display.DefaultFontName;
    const uint8_t charset = t.display.DefaultFontCharset;
    t.ResetRecords();
    t.display.DefaultFontName = fontName;
    t.display.DefaultFontCharset = charset;
    // The bitmap, the locale's separator and the fill's grown stack stay.
    GfxReset(t.gfx);
    ClearScreens(t);
    t.history.Clear();
    t.screen.CursorPlaced();
    StampTicks(t);
}

}  // namespace vex

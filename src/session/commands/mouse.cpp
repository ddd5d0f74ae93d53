/*
 * Maps mouse positions to screen cells kept in InputState, and turns presses and wheel steps into
 * bytes written to the port through Send. Both sending handlers do nothing unless the link is
 * online and no transfer holds it.
 */
#include "session/commands/mouse.h"

#include <algorithm>

#include "input/mouse_report.h"
#include "model/terminal.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

// The column is capped at kScreenCols, so a cursor column beyond the last one still yields the
// last cell.
MouseCell EventCell(const ScreenState& screen, const CellMetrics& cell, double x, double y, bool onCursor) {
    if (onCursor) return {std::min(screen.CurCol, kScreenCols), screen.CurRow};
    return CellAt(x, y, cell.Width, cell.Height);
}

void Send(Terminal& t, const std::string& bytes) {
    ShortString s;
    s.Assign(bytes);
    WritePort(t, s);
}

}  // namespace

void FormMouseMove(InputState& input, const ScreenState& screen, const CellMetrics& cell, double x, double y,
                   bool onCursor) {
    const MouseCell c = EventCell(screen, cell, x, y, onCursor);
    input.MouseCol = c.col;
    input.MouseRow = c.row;
}

void FormMouseDown(Terminal& t, bool leftButton, double x, double y, bool onCursor) {
    InputState& s = t.input;
    // A press refused here leaves MouseCol and MouseRow unchanged.
    if (t.link.CommState.load() != kOnline || !s.MouseReport || !leftButton || t.paste.PastePos != 0 ||
        t.link.TransferHold || t.listing.Phase != ListingPhase::Idle)
        return;
    const MouseCell c = EventCell(t.screen, t.cell, x, y, onCursor);
    s.MouseCol = c.col;
    s.MouseRow = c.row;
    // Checked after the store: a press outside the grid still updates the kept cell but sends
    // nothing.
    if (c.col < 1 || c.col > kScreenCols || c.row < 1 || c.row > kScreenRows) return;
    const std::string report = MouseReportBytes(s.MouseMode, c.col, c.row);
    if (!report.empty()) Send(t, report);
}

void FormMouseWheel(Terminal& t, int delta) {
    if (t.link.CommState.load() != kOnline || delta == 0 || t.link.TransferHold) return;
    // Only the sign counts: a delta of 240 sends one ESC [ A, just as 120 does.
    Send(t, delta > 0 ? "\x1b[A" : "\x1b[B");
}

}  // namespace vex

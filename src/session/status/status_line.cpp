#include "session/status/status_line.h"

#include <algorithm>
#include <cstdio>

#include "model/terminal.h"
#include "serial/line_control.h"
#include "serial/serial_port.h"
#include "texttools/paste_engine.h"

namespace vex {

namespace {

// The cursor shows in the first half of every second of the tick counter;
// a cursor that moved or wrote since the last phase change stays through the
// next hidden half, so it does not vanish while the user types.
void Blink(Terminal& t, uint32_t now, StatusView& v) {
    DisplayState& d = t.display;
    d.BlinkPhase = now % 1000u < 500u;
    if (d.BlinkPhase == d.BlinkShown) return;
    v.CursorVisible = d.BlinkPhase || t.screen.CursorTouched();
    t.screen.CursorPlaced();
    d.BlinkShown = d.BlinkPhase;
}

// Only a change of CommState is shown; while the port is being verified
// (state 1) the online texts stay up.
void ShowCaption(Terminal& t, StatusView& v) {
    const LinkState& s = t.link;
    const int32_t state = s.CommState.load();
    if (state == t.display.ShownState) return;
    if (state == kOffline) {
        v.Caption = std::string(kLongTitle) + "   " + kBuildTag;
        v.Title = "offline";
    } else if (state == kOnline) {
        v.Title = s.PortName() + ":" + std::to_string(s.Baud());
        v.Caption = v.Title + "   " + kLongTitle + "   " + kBuildTag;
    }
    t.display.ShownState = state;
}

LabelColour FillColour(int percent) {
    if (percent < 10) return LabelColour::Silver;
    if (percent < 40) return LabelColour::Aqua;
    if (percent < 70) return LabelColour::Yellow;
    return LabelColour::Red;
}

void FillLabels(Terminal& t, uint32_t now, StatusView& v) {
    LinkState& s = t.link;
    const bool connected = s.CommState.load() > kOffline;
    auto& L = v.Label;
    char text[64];

    std::snprintf(text, sizeof text, "%.2X  row=%.2d  col=%.2d  key=%.2X", unsigned{t.screen.LastChar}, t.screen.CurRow,
                  t.screen.CurCol, unsigned{t.input.LastKey});
    L[0].Caption = text;
    L[0].Visible = true;

    L[1].Caption = ElapsedText(now - s.LastRxTick);
    L[1].Visible = connected;
    L[2].Caption = ElapsedText(now - s.LastTxTick);
    L[2].Visible = connected;

    const int percent = t.rx.FillPercent();
    std::snprintf(text, sizeof text, "%.2d%%", percent);
    L[3].Caption = text;
    L[3].Colour = FillColour(percent);
    L[3].Visible = true;

    L[4].Visible = connected;
    v.OnlineTip = connected ? ModemLinesText(s.Line.Modem) : std::string();
    if (connected && LineHeld(t, now)) v.OnlineTip += "\nheld by the board (flow control)";
    L[5].Visible = t.log.LogActive;

    // PastePos is the next character to send, so this is one less than what
    // is left; computed wide, since neither field is bounded by the other.
    const int64_t queued = std::clamp<int64_t>(int64_t{t.paste.PasteLen} - t.paste.PastePos, 0, 999999);
    std::snprintf(text, sizeof text, "[%.6d]", static_cast<int>(queued));
    L[6].Caption = text;
    L[6].Colour = PasteCharMode(t, now) ? LabelColour::Aqua : LabelColour::Lime;
    L[6].Visible = t.paste.PastePos != 0;
    v.PasteNote = PasteProgressText(t, now);
    // While the board's listing is saved: the lines it has printed so far.
    if (t.listing.Phase != ListingPhase::Idle) {
        std::snprintf(text, sizeof text, "L %.6u", std::min(t.listing.LineEnds, 999999u));
        L[6].Caption = text;
        L[6].Colour = LabelColour::Yellow;
        L[6].Visible = true;
    }

    std::snprintf(text, sizeof text, "(%.2d,%.2d)", std::clamp(t.input.MouseCol, 1, kScreenCols),
                  std::clamp(t.input.MouseRow, 1, kScreenRows));
    L[7].Caption = text;
    L[7].Visible = true;
}

// A CurCol of 81 (the pending wrap) shows the cursor on column 80.
void PlaceCursor(const Terminal& t, StatusView& v) {
    const int w = t.cell.Width, h = t.cell.Height;
    v.CursorCell = LayerRect{(std::clamp(t.screen.CurCol, 1, kScreenCols) - 1) * w,
                             (std::clamp(t.screen.CurRow, 1, kScreenRows) - 1) * h, w, h};
}

}  // namespace

std::string ElapsedText(uint32_t ms) {
    char text[16];
    if (ms < 1000u)
        std::snprintf(text, sizeof text, "%.3ums", ms);
    else if (ms < 60999u)  // not 60000: 60.0s .. 60.9s are shown too
        std::snprintf(text, sizeof text, "%.2u.%.1us", ms / 1000u % 100u, ms / 100u % 10u);
    else
        return ">1min";
    return text;
}

void UpdateStatusLine(Terminal& t, StatusView& view) {
    const uint32_t now = t.Now();
    Blink(t, now, view);
    ShowCaption(t, view);
    FillLabels(t, now, view);
    PlaceCursor(t, view);
}

}  // namespace vex

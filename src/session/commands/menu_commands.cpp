/*
 * Works out what the context menu shows from the terminal's current state, and carries out the
 * font, colour, dim, clear, log-stamp and line-end choices made in it. PopupMenu1Popup only reads
 * the terminal and returns a fresh MenuEntries. The Choose functions change the live state first
 * and then write the settings from it, so the order of the two steps matters. The clear commands
 * act on the live layers or the receive buffer and save nothing.
 */
#include "session/commands/menu_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "fonts/terminal_font.h"
#include "graphics/gfx_actions.h"
#include "model/terminal.h"
#include "serial/line_control.h"
#include "session/setup/bring_up.h"
#include "session/setup/settings.h"
#include "session/transfer/transfer_kind.h"
#include "text/text_screen.h"
#include "texttools/macro_engine.h"

namespace vex {

namespace {

// The position in this array is the fontCheck number, so the order must match the menu's entries;
// the loop in PopupMenu1Popup counts to 3 by hand and must follow a change of length.
constexpr int kFixedSizes[] = {9, 12, 14};

// The casts keep bytes above 127 from counting as negative and being cut as blanks. A string of
// blanks alone gives an empty one.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

// The widest glyph of the printable ASCII codes but "@", at least 8.
int WidestGlyph(CellFont& font) {
    int w = 0;
    for (int ch = 32; ch <= 126; ++ch)
        if (ch != '@') w = std::max(w, font.TextWidth(static_cast<uint8_t>(ch), 0));
    return w;
}

// Saves what t.cell holds now, so it must follow ChangeCells.
void SaveCells(Terminal& t) { SaveFont(*t.io.settings, t.cell); }

}  // namespace

MenuEntries PopupMenu1Popup(const Terminal& t, bool shiftHeld) {
    const ScreenState& s = t.screen;
    MenuEntries m;
    const int32_t state = t.link.CommState.load();
    m.connect = state == kOffline;
    // Verifying counts as connected here: disconnect replaces connect but is greyed by the next
    // line until the check is over.
    m.disconnect = state > kOffline;
    m.disconnectEnabled = state != kVerifying;
    m.logStart = !t.log.LogActive;
    m.logStop = t.log.LogActive;
    // A macro is sent as a paste: cancelled the same way, pauses included.
    const bool sending = t.paste.PastePos != 0 || MacroRunning(t);
    m.paste = !sending;
    m.cancelPaste = sending;
    m.cancelListing = t.listing.Phase != ListingPhase::Idle;
    // Reads cancelListing, so it must come after the line that sets it.
    m.saveListing = state == kOnline && !m.cancelListing && !t.link.TransferHold;
    // An automatic font of another size, or none, leaves fontCheck empty; only a manual cell gives
    // -1.
    if (t.cell.AutoSize) {
        const int size = t.cell.Font ? t.cell.Font->PointSize() : 0;
        for (int i = 0; i < 3; ++i)
            if (size == kFixedSizes[i]) m.fontCheck = i;
    } else {
        m.fontCheck = -1;
    }
    m.manualFont = shiftHeld || !t.cell.AutoSize;
    // Colours 1..7 become entries 0..6; a default of 0 sets no check.
    if (s.DefaultFG >= 1 && s.DefaultFG <= 7) m.colourCheck = s.DefaultFG - 1;
    if (s.DimOption >= 0 && s.DimOption <= 2) m.dimCheck = s.DimOption;
    m.lineEntries = state == kOnline;
    m.dtrCheck = t.link.Line.Dtr;
    m.rtsCheck = t.link.Line.Rts;
    m.lineControl = t.link.Line.Modem.Known;
    m.modemLines = ModemLinesText(t.link.Line.Modem);
    m.fileTransfer = state == kOnline && !t.link.TransferHold;
    m.lrzsz = LrzszInstalled();
    m.logTimestamps = t.log.LogTimestamps;
    m.localEcho = t.discipline.LocalEcho;
    m.enterSends = static_cast<int>(t.discipline.Enter);
    m.lfReturns = t.discipline.In.LoneLfReturns;
    m.crFeeds = t.discipline.In.LoneCrFeeds;
    return m;
}

void ChooseLogTimestamps(LogState& log, SettingsStore& settings, bool on) {
    log.LogTimestamps = on;
    SaveLogTimestamps(settings, on);
}

void ChooseLocalEcho(LineDiscipline& discipline, SettingsStore& settings, bool on) {
    discipline.LocalEcho = on;
    SaveLineDiscipline(settings, discipline);
}

void ChooseEnterSends(LineDiscipline& discipline, SettingsStore& settings, EnterSends enter) {
    discipline.Enter = enter;
    SaveLineDiscipline(settings, discipline);
}

void ChooseInMap(LineDiscipline& discipline, SettingsStore& settings, bool loneLfReturns, bool loneCrFeeds) {
    discipline.In.LoneLfReturns = loneLfReturns;
    discipline.In.LoneCrFeeds = loneCrFeeds;
    SaveLineDiscipline(settings, discipline);
}

void ChooseFixedFont(Terminal& t, int pointSize) {
    ChangeCells(t, CellChoice{.font = MakeTerminalFont(pointSize, t.display.DefaultFontCharset)});
    SaveCells(t);
}

bool ChooseManualFont(Terminal& t, uint8_t dialogCharset, const std::string& answer, const FontMaker& makeFont) {
    const std::string text = Trim(answer);
    int n = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    // from_chars takes a minus but no plus, hence the skip above. "12pt" stops before the end and
    // an overflowing number sets ec, so both are refused.
    const auto [end, ec] = std::from_chars(first, last, n);
    if (text.empty() || ec != std::errc() || end != last) return false;
    int w = std::abs(n);
    // Taken from the text because the number loses the sign of zero: "-0" measures the widest
    // glyph in the OEM set.
    const bool oem = text[0] == '-';
    CellChoice cells{.font = t.cell.Font, .autoSize = t.cell.AutoSize, .manualWidth = t.cell.Width};
    if (w == 0 || (w >= 8 && w <= 32)) {
        std::shared_ptr<CellFont> font = makeFont(oem ? kCharsetOem : dialogCharset);
        if (font) {
            if (w == 0) w = WidestGlyph(*font);
            // The floor of 8 matters only for a measured width, as a typed one is already 8 to 32.
            cells = CellChoice{.font = std::move(font), .autoSize = false, .manualWidth = std::max(w, 8)};
        }
    }
    // Outside 0 and 8..32 the font stays, but the screen is still rebuilt
    // and the cells saved as a manual font.
    cells.autoSize = false;
    ChangeCells(t, std::move(cells));
    SaveCells(t);
    return true;
}

void ChooseDefaultColour(ScreenState& screen, SettingsStore& settings, int index) {
    // Unlike the dim choice, an index out of range is not saved either.
    if (index < 1 || index > 7) return;
    screen.SetDefaultForeground(index);
    SaveDefaultFG(settings, index);
}

void ChooseDimOption(ScreenState& screen, SettingsStore& settings, int mode) {
    if (mode >= 0 && mode <= 2) screen.SetDimOption(mode);
    // Saves the screen's mode, not the argument, so a refused mode rewrites the one in force.
    SaveDimOption(settings, screen.DimOption);
}

void Item7Click(Terminal& t, ClearCommand what) {
    switch (what) {
        case ClearCommand::GfxLayer: GfxClearLayer(t.gfx); break;
        case ClearCommand::TextLayer: ClearArea(t.screen, t.text, 1, 1, kScreenCols, kScreenRows); break;
        case ClearCommand::RingBuffer: t.rx.Clear(); break;
    }
}

}  // namespace vex

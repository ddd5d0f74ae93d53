// The context menu, headless: which entries it offers in the current state,
// and the commands of the font, colour, dim and clear submenus. The window
// builds the menu from MenuEntries each time it opens and calls these from
// its click handlers; GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/line_discipline.h"
#include "model/log_state.h"
#include "model/screen_state.h"
#include "seams/settings_store.h"

namespace vex {

class CellFont;
class Terminal;

// What PopupMenu1Popup decides, in its order. A check left empty keeps the
// entry's last check mark.
struct MenuEntries {
    bool connect = true;      // Item1A
    bool disconnect = false;  // item1B
    bool disconnectEnabled = true;
    bool logStart = true;      // Item2A
    bool logStop = false;      // Item2B
    bool paste = true;         // Item3A
    bool cancelPaste = false;  // Item3B
    // "save listing…" while online and nothing else runs; "CANCEL listing" while one is saved.
    bool saveListing = false;        // Item15A
    bool cancelListing = false;      // Item15B
    std::optional<int> fontCheck;    // 0..2: Item4A..C; -1: none of them
    bool manualFont = false;         // Item4D
    std::optional<int> colourCheck;  // 0..6: Item5A..G
    std::optional<int> dimCheck;     // 0..2: Item6A..C
    // The line entries, shown only while online: the DTR and RTS checks,
    // the board reset, and the modem lines as a line of text.
    bool lineEntries = false;  // Item13A..D
    bool dtrCheck = true;      // Item13A
    bool rtsCheck = true;      // Item13B
    // DTR, RTS and the reset, enabled only on a line with modem lines: a
    // pseudo-terminal or a network port has none to drive.
    bool lineControl = false;  // Item13A..C
    std::string modemLines;    // Item13D
    // The file transfers, offered while online and none runs; lrzsz: its
    // programs are there (else the two lrzsz entries name the package).
    bool fileTransfer = false;  // ItemSendFile, ItemReceiveFile, ItemSendRaw
    bool lrzsz = true;
    bool logTimestamps = false;  // ItemLogStamps: "log with timestamps"
    bool localEcho = false;      // ItemLocalEcho: "local echo"
    int enterSends = 0;          // ItemLineEnds[0..2]: Enter sends CR, LF, CR LF
    bool lfReturns = false;      // ItemLineEnds[3]: "LF also returns the carriage"
    bool crFeeds = false;        // ItemLineEnds[4]: "CR also feeds a line"
};

MenuEntries PopupMenu1Popup(const Terminal& t, bool shiftHeld);

// Item4A..C: the built-in terminal font at 9, 12 or 14 pt, automatic cell.
void ChooseFixedFont(Terminal& t, int pointSize);

// Item4D after the font dialog: the answer of the cell width box, trimmed
// and read as a signed decimal (a leading minus asks for the OEM set; 0
// measures the widest glyph). False, with nothing changed, when the answer
// is not a number. makeFont builds the dialog's font in a character set.
using FontMaker = std::function<std::shared_ptr<CellFont>(uint8_t charset)>;
bool ChooseManualFont(Terminal& t, uint8_t dialogCharset, const std::string& answer, const FontMaker& makeFont);

// Item5A..G: default foreground 1..7, at once and saved.
void ChooseDefaultColour(ScreenState& screen, SettingsStore& settings, int index);
// Item6A..C: dim mode 0..2, saved in every case.
void ChooseDimOption(ScreenState& screen, SettingsStore& settings, int mode);

// ItemLogStamps, ItemLocalEcho, ItemLineEnds: the log's stamps, local echo and the
// line-end maps, at once and saved (a profile carries the same values).
void ChooseLogTimestamps(LogState& log, SettingsStore& settings, bool on);
void ChooseLocalEcho(LineDiscipline& discipline, SettingsStore& settings, bool on);
void ChooseEnterSends(LineDiscipline& discipline, SettingsStore& settings, EnterSends enter);
void ChooseInMap(LineDiscipline& discipline, SettingsStore& settings, bool loneLfReturns, bool loneCrFeeds);

// Item7A..C.
enum class ClearCommand { GfxLayer, TextLayer, RingBuffer };
void Item7Click(Terminal& t, ClearCommand what);

}  // namespace vex

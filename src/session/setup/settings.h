// The five saved settings as the terminal uses them: read once at start-up
// (before the layers are built, since the font decides the cell size), each
// written when the user changes it. Every failure of the store is skipped
// where it happens; the user only sees that a setting did not stick. GUI
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/line_discipline.h"
#include "session/setup/bring_up.h"

namespace vex {

class SettingsStore;
class Terminal;
struct CellMetrics;
struct ScreenState;

// The font a start-up asks for.
struct SavedFont {
    bool manual = false;
    int pointSize = 9;  // 9, 12 or 14 for the built-in terminal font
    // A manual font: name, character set, size and the cell width.
    std::string name;
    uint8_t charset = 0;
    int width = 0;
};

// Reads FontSize/FontInfo, DefaultFG and DimOption: the font comes back,
// the colour and dim mode go straight into the state. Missing, mistyped
// and out-of-range values leave the defaults.
SavedFont ReadStartupSettings(SettingsStore& store, ScreenState& s);

// The cells the saved font gives: the built-in terminal font at its size
// with an automatic cell, or the manual font with its stored width.
CellChoice CellChoiceFor(const SavedFont& font);

// The cells for the start-up: as CellChoiceFor, but a manual font whose
// screen (80 x 24 cells) would not fit in the room the display gives
// (width x height in pixels; 0 when not known) is taken as a corrupt
// setting: the built-in font at its default size is used, and why says so
// in one line. A window larger than the display could not be used and costs
// hundreds of megabytes of pixels.
CellChoice StartupCells(const SavedFont& font, int roomWidth, int roomHeight, std::string* why = nullptr);

// Items of a comma text: separated by commas or blanks; an item in double
// quotes keeps its blanks and commas (a doubled quote stands for one).
std::vector<std::string> SplitCommaText(const std::string& text);
// "\"<name>\", <charset>, <size>, <width>"
std::string FormatFontInfo(const std::string& name, int charset, int pointSize, int width);

// Manual fonts beyond these are not fonts a screen can be built from (a
// huge size or width would ask for gigabytes of glyphs and pixels).
constexpr int kMaxManualPointSize = 96;
constexpr int kMaxManualCellWidth = 128;

void SaveFont(SettingsStore& store, const CellMetrics& cell);
void SaveDefaultFG(SettingsStore& store, int32_t defaultFG);
void SaveDimOption(SettingsStore& store, int32_t dimOption);
void SaveCommPort(SettingsStore& store, const std::string& portAndBaud);

// ScrollbackLines: how many scrolled-off rows the history keeps, 0..1000000
// (0: none). A negative, non-numeric or larger value gives the default.
constexpr int kMaxScrollbackLines = 1000000;
int ScrollbackLinesFromSettings(SettingsStore& store);

// The trace window's size as the user left it; empty when never saved or
// not a size a window can have.
struct WindowSize {
    int width = 0;
    int height = 0;
};
std::optional<WindowSize> TraceWindowSizeFromSettings(SettingsStore& store);
void SaveTraceWindowSize(SettingsStore& store, WindowSize size);

// "save listing…": ListCommand, the board's list command ("LIST" when unset
// or not one that can be sent), and ListingCrLf (1: the file's lines end in
// CR LF, else LF).
struct ListingSettings {
    std::string command = "LIST";
    bool crLf = false;
};
ListingSettings ListingSettingsFrom(SettingsStore& store);
void SaveListingSettings(SettingsStore& store, const ListingSettings& listing);
// The line discipline as saved, under these value names, in the same words
// as the command line (and a profile) writes them:
//   LocalEcho   integer, 1 on, 0 off
//   EnterSends  "cr", "lf" or "crlf": what Enter sends
//   MapIn       "none", "lf", "cr" or "lf,cr": a lone LF also returns the
//               carriage, a lone CR also feeds a line
//   LogTimestamps  integer, 1: every logged line starts with its local time
constexpr char kLocalEchoValue[] = "LocalEcho";
constexpr char kEnterSendsValue[] = "EnterSends";
constexpr char kMapInValue[] = "MapIn";
constexpr char kLogTimestampsValue[] = "LogTimestamps";

// A word as the choice it names; empty for any other word.
std::optional<EnterSends> ParseEnterSends(std::string_view word);
std::string_view EnterSendsWord(EnterSends enter);
// "none", or "lf" and "cr" in any order, joined by commas: the in-map's two
// switches (its memory of the last byte untouched); empty for anything else.
std::optional<InLineEndMap> ParseMapIn(std::string_view words);
std::string MapInWords(const InLineEndMap& in);

// Reads the three line values into d; a missing or mistyped value leaves its
// choice as it was. Saving writes all three.
void ReadLineDiscipline(SettingsStore& store, LineDiscipline& d);
void SaveLineDiscipline(SettingsStore& store, const LineDiscipline& d);
bool LogTimestampsFromSettings(SettingsStore& store);
void SaveLogTimestamps(SettingsStore& store, bool on);

}  // namespace vex

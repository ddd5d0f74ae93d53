/*
 * Turns stored settings into checked values and writes them back. The readers meet a missing,
 * malformed or out-of-range value, or a store that throws, with a default or by leaving the
 * caller's value alone, and the savers swallow exceptions, so a failing store does not stop the
 * program. A font takes the longest path: FontSize and FontInfo become a SavedFont, which
 * StartupCells measures against the display before settling on a CellChoice. What the savers write
 * for the font, Enter key and line-end maps must stay in the form the readers parse.
 */
#include "session/setup/settings.h"

#include <algorithm>
#include <charconv>

#include <memory>

#include "base/terminal_types.h"
#include "fonts/qt_cell_font.h"
#include "fonts/terminal_font.h"
#include "model/cell_metrics.h"
#include "model/screen_state.h"
#include "model/scrollback_history.h"
#include "seams/settings_store.h"
#include "texttools/listing_capture.h"

namespace vex {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as blanks,
// splitting a font name with UTF-8 letters in it.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// from_chars accepts a minus sign but no plus, so a leading plus is stepped over. The whole text
// must be used up: "12" gives 12, while "12pt", "12 " and a number too large for int are refused.
bool ToInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    const char* first = s.data();
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Expects four items: name, charset, point size and cell width. The font is filled in only after
// all checks have passed, so on false the caller's SavedFont is unchanged.
bool ReadManualFont(SettingsStore& store, SavedFont& font) {
    const std::optional<std::string> info = store.ReadString("FontInfo");
    if (!info) return false;
    const std::vector<std::string> items = SplitCommaText(*info);
    if (items.size() != 4) return false;
    int charset = 0, size = 0, width = 0;
    if (!ToInt(items[1], charset) || !ToInt(items[2], size) || !ToInt(items[3], width)) return false;
    if (size < 1 || size > kMaxManualPointSize || width < 1 || width > kMaxManualCellWidth) return false;
    font.manual = true;
    font.name = items[0];
    // Only the low eight bits are kept, so a stored -1 becomes 255.
    font.charset = static_cast<uint8_t>(charset & 0xFF);
    font.pointSize = size;
    font.width = width;
    return true;
}

}  // namespace

CellChoice CellChoiceFor(const SavedFont& font) {
    // autoSize stays at its default of true here, so the built-in font sets the cell's width.
    if (!font.manual) return CellChoice{.font = MakeTerminalFont(font.pointSize)};
    return CellChoice{
        .font = std::make_shared<QtCellFont>(QString::fromStdString(font.name), font.pointSize, font.charset),
        .autoSize = false,
        .manualWidth = font.width};
}

// Only a manual font is measured; an automatic one is returned as it is. A room of 0 or less means
// that side is unknown and is not checked. When the screen does not fit, the default SavedFont is
// used instead and why, if given, receives the reason.
CellChoice StartupCells(const SavedFont& font, int roomWidth, int roomHeight, std::string* why) {
    CellChoice choice = CellChoiceFor(font);
    if (!font.manual || !choice.font) return choice;
    const int cellWidth = choice.manualWidth > 0 ? choice.manualWidth : choice.font->TextWidth('W', 0);
    const int cellHeight = choice.font->Height();
    // Multiplied in 64 bits, so a very large cell cannot overflow int and pass as fitting.
    const int64_t width = int64_t{kScreenCols} * cellWidth, height = int64_t{kScreenRows} * cellHeight;
    const bool fits = (roomWidth <= 0 || width <= roomWidth) && (roomHeight <= 0 || height <= roomHeight);
    if (fits) return choice;
    if (why) {
        *why = "the saved font \"" + font.name + "\" at " + std::to_string(font.pointSize) + " pt with " +
               std::to_string(cellWidth) + " x " + std::to_string(cellHeight) + " cells needs a " +
               std::to_string(width) + " x " + std::to_string(height) + " screen, larger than the display's " +
               std::to_string(roomWidth) + " x " + std::to_string(roomHeight) + "; the default font is used";
    }
    return CellChoiceFor(SavedFont{});
}

// Blanks separate items as well as commas do, so an unquoted name with a space would become two
// items. For example, "Courier New", 0, 12, 8 with the name in quotes gives four items, and a,,b
// gives three, the middle one empty. An opening quote without a closing one takes the rest of the
// text.
std::vector<std::string> SplitCommaText(const std::string& text) {
    std::vector<std::string> items;
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // A doubled quote inside a quoted item stands for one quote character and does
                    // not end the item.
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // What follows the closing quote up to the separator belongs to it.
            while (i < n && text[i] != ',' && !IsBlank(text[i])) item += text[i++];
        } else {
            while (i < n && text[i] != ',' && !IsBlank(text[i])) item += text[i++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (i < n && text[i] == ',') {
            ++i;
            skipBlanks();
            // A comma at the very end still announces an item, so "a," gives "a" and an empty one;
            // the outer loop would stop before adding it.
            if (i >= n) items.emplace_back();
        }
    }
    return items;
}

// The quotes keep a name with spaces together when SplitCommaText takes the text apart again.
std::string FormatFontInfo(const std::string& name, int charset, int pointSize, int width) {
    return "\"" + name + "\", " + std::to_string(charset) + ", " + std::to_string(pointSize) + ", " +
           std::to_string(width);
}

// Each setting has its own try block, so a store that throws on the font still lets the colour and
// the dim mode be read.
SavedFont ReadStartupSettings(SettingsStore& store, ScreenState& s) {
    SavedFont font;
    try {
        if (const std::optional<int32_t> size = store.ReadInteger("FontSize")) {
            // Other positive sizes, and 0, are ignored and leave the default font. A negative size
            // is the mark SaveFont leaves for a manual font, whose details are in FontInfo.
            if (*size == 9 || *size == 12 || *size == 14) {
                font.pointSize = *size;
            } else if (*size < 0) {
                SavedFont manual;
                if (ReadManualFont(store, manual)) font = manual;
            }
        }
    } catch (...) {
    }
    try {
        if (const std::optional<int32_t> fg = store.ReadInteger("DefaultFG"); fg && *fg >= 1 && *fg <= 7) {
            s.SetDefaultForeground(*fg);
        }
    } catch (...) {
    }
    try {
        if (const std::optional<int32_t> dim = store.ReadInteger("DimOption"); dim && *dim >= 0 && *dim <= 2)
            s.SetDimOption(*dim);
    } catch (...) {
    }
    return font;
}

void SaveFont(SettingsStore& store, const CellMetrics& cell) {
    try {
        // The -1 sends the next start to FontInfo. Without a font the size is written as 0, which
        // ReadManualFont refuses, so that start falls back to the default font.
        if (!cell.AutoSize) {
            store.WriteInteger("FontSize", -1);
            const std::string name = cell.Font ? cell.Font->Name() : std::string();
            const int charset = cell.Font ? cell.Font->Charset() : 0;
            const int size = cell.Font ? cell.Font->PointSize() : 0;
            store.WriteString("FontInfo", FormatFontInfo(name, charset, size, cell.Width));
        } else {
            // The fallback of 9 is one of the sizes ReadStartupSettings accepts.
            store.WriteInteger("FontSize", cell.Font ? cell.Font->PointSize() : 9);
            store.WriteString("FontInfo", "auto");
        }
    } catch (...) {
    }
}

void SaveDefaultFG(SettingsStore& store, int32_t defaultFG) {
    try {
        store.WriteInteger("DefaultFG", defaultFG);
    } catch (...) {
    }
}

void SaveDimOption(SettingsStore& store, int32_t dimOption) {
    try {
        store.WriteInteger("DimOption", dimOption);
    } catch (...) {
    }
}

void SaveCommPort(SettingsStore& store, const std::string& portAndBaud) {
    try {
        store.WriteString("CommPort", portAndBaud);
    } catch (...) {
    }
}

// A value out of range gives the default and is not clamped to the nearest limit; 0 is within
// range and is returned as 0.
int ScrollbackLinesFromSettings(SettingsStore& store) {
    try {
        const std::optional<int32_t> n = store.ReadInteger("ScrollbackLines");
        if (n && *n >= 0 && *n <= kMaxScrollbackLines) return *n;
    } catch (...) {
    }
    return kDefaultScrollbackLines;
}

namespace {

// A window no smaller than its smallest useful size and no larger than any screen.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 16384;

bool IsWindowSide(int32_t v) { return v >= kMinWindowSide && v <= kMaxWindowSide; }

}  // namespace

// Width and height count only as a pair: 800 x 20 is refused whole, because 20 is below the
// smallest side.
std::optional<WindowSize> TraceWindowSizeFromSettings(SettingsStore& store) {
    try {
        const std::optional<int32_t> w = store.ReadInteger("TraceWidth");
        const std::optional<int32_t> h = store.ReadInteger("TraceHeight");
        if (w && h && IsWindowSide(*w) && IsWindowSide(*h)) return WindowSize{*w, *h};
    } catch (...) {
    }
    return std::nullopt;
}

void SaveTraceWindowSize(SettingsStore& store, WindowSize size) {
    try {
        store.WriteInteger("TraceWidth", size.width);
        store.WriteInteger("TraceHeight", size.height);
    } catch (...) {
    }
}

ListingSettings ListingSettingsFrom(SettingsStore& store) {
    ListingSettings out;
    try {
        // A command that ListCommandProblem objects to is dropped and the default kept, and
        // ListingCrLf is still read. An exception here skips ListingCrLf too, since both share one
        // try block.
        if (const std::optional<std::string> c = store.ReadString("ListCommand"); c && ListCommandProblem(*c).empty())
            out.command = *c;
        if (const std::optional<int32_t> crLf = store.ReadInteger("ListingCrLf")) out.crLf = *crLf == 1;
    } catch (...) {
    }
    return out;
}

void SaveListingSettings(SettingsStore& store, const ListingSettings& listing) {
    try {
        store.WriteString("ListCommand", listing.command);
        store.WriteInteger("ListingCrLf", listing.crLf ? 1 : 0);
    } catch (...) {
    }
}

namespace {

// One table for both directions, so a word written by EnterSendsWord is a word ParseEnterSends
// knows.
constexpr std::pair<std::string_view, EnterSends> kEnterWords[] = {
    {"cr", EnterSends::Cr}, {"lf", EnterSends::Lf}, {"crlf", EnterSends::CrLf}};

// A value read as it was written, or nothing when the store fails or lacks it.
template <typename Read>
auto Guarded(Read read) -> decltype(read()) {
    // The return type is that of the read itself, an optional, so a store that throws looks to the
    // caller just like one without the value.
    try {
        return read();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<EnterSends> ParseEnterSends(std::string_view word) {
    for (const auto& [name, choice] : kEnterWords)
        if (word == name) return choice;
    return std::nullopt;
}

std::string_view EnterSendsWord(EnterSends enter) {
    for (const auto& [name, choice] : kEnterWords)
        if (choice == enter) return name;
    // Reached only by a value that is not in the table; the caller still gets a word that can be
    // read back.
    return "cr";
}

// "none" is valid only on its own, and an empty text is refused, not taken as "none". One unknown
// word refuses the whole list, so the caller never gets half of it.
std::optional<InLineEndMap> ParseMapIn(std::string_view words) {
    InLineEndMap in;
    if (words == "none") return in;
    if (words.empty()) return std::nullopt;
    // The loop runs while at equals the size, so a trailing comma is noticed: in "lf," the second
    // round starts at 3, finds an empty word and refuses the text. In plain "lf" at moves from 0
    // to 3, past the size of 2, and the loop ends.
    for (size_t at = 0; at <= words.size();) {
        const size_t end = std::min(words.find(',', at), words.size());
        const std::string_view word = words.substr(at, end - at);
        if (word == "lf")
            in.LoneLfReturns = true;
        else if (word == "cr")
            in.LoneCrFeeds = true;
        else
            return std::nullopt;
        at = end + 1;
    }
    return in;
}

// Gives only texts that ParseMapIn accepts, with "none" and not an empty text when both maps are
// off.
std::string MapInWords(const InLineEndMap& in) {
    if (in.LoneLfReturns && in.LoneCrFeeds) return "lf,cr";
    if (in.LoneLfReturns) return "lf";
    if (in.LoneCrFeeds) return "cr";
    return "none";
}

// Each value is guarded on its own, so a missing or bad one leaves that part of d as the caller
// set it and the others are still read.
void ReadLineDiscipline(SettingsStore& store, LineDiscipline& d) {
    if (const std::optional<int32_t> echo = Guarded([&] { return store.ReadInteger(kLocalEchoValue); });
        echo && (*echo == 0 || *echo == 1))
        d.LocalEcho = *echo == 1;
    if (const std::optional<std::string> enter = Guarded([&] { return store.ReadString(kEnterSendsValue); }))
        if (const std::optional<EnterSends> e = ParseEnterSends(*enter)) d.Enter = *e;
    if (const std::optional<std::string> in = Guarded([&] { return store.ReadString(kMapInValue); })) {
        if (const std::optional<InLineEndMap> m = ParseMapIn(*in)) {
            // Both flags are assigned, so a stored "lf" also switches LoneCrFeeds off if it was
            // on.
            d.In.LoneLfReturns = m->LoneLfReturns;
            d.In.LoneCrFeeds = m->LoneCrFeeds;
        }
    }
}

void SaveLineDiscipline(SettingsStore& store, const LineDiscipline& d) {
    try {
        store.WriteInteger(kLocalEchoValue, d.LocalEcho ? 1 : 0);
        store.WriteString(kEnterSendsValue, std::string(EnterSendsWord(d.Enter)));
        store.WriteString(kMapInValue, MapInWords(d.In));
    } catch (...) {
    }
}

// Only a stored 1 turns timestamps on; a missing value, another number or a failing store means
// off.
bool LogTimestampsFromSettings(SettingsStore& store) {
    const std::optional<int32_t> on = Guarded([&] { return store.ReadInteger(kLogTimestampsValue); });
    return on && *on == 1;
}

void SaveLogTimestamps(SettingsStore& store, bool on) {
    try {
        store.WriteInteger(kLogTimestampsValue, on ? 1 : 0);
    } catch (...) {
    }
}

}  // namespace vex

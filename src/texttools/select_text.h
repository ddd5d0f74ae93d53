// The text of the select-and-copy and scrollback views: numbered lines of
// up to 80 cells, the part of them a selection covers, and finding text in
// them. Pure functions over the lines; GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/terminal_types.h"
#include "base/screen_text_grid.h"

namespace vex {

using ViewLines = std::array<std::string, kScreenRows>;

// Row r's 80 bytes, control bytes as spaces, trailing spaces removed.
ViewLines SelectViewLines(const ScreenTextGrid& grid);

// The view's whole text: the 24 lines joined by CR LF, none after the last.
std::string SelectViewText(const ViewLines& lines);

// A cell of a view: column 1..80 and the line's number (1..24 in the
// select-and-copy view, counted over the whole run in the scrollback).
struct ViewCell {
    int col;
    int64_t row;
    friend bool operator==(const ViewCell&, const ViewCell&) = default;
};

// One line as a view draws it: its bytes (up to 80) and, where the text
// kept them, the look of each cell (null: the view's own colours).
struct ViewRow {
    std::string_view chars;
    const CellAttr* attrs = nullptr;
};

// The numbered lines a view can show, FirstRow() to EndRow() - 1. A row
// Row() gives stays valid until the text changes or Row() has been asked
// for a few others.
class ViewText {
public:
    // A row's number and bytes that read as its line (LineText), perhaps
    // without its trailing blanks.
    using EachRowText = std::function<void(int64_t row, std::string_view chars)>;

    virtual ~ViewText() = default;
    virtual int64_t FirstRow() const = 0;
    virtual int64_t EndRow() const = 0;
    virtual ViewRow Row(int64_t row) const = 0;
    // The rows from..to-1 in order, as a search reads them: at a sequential
    // read's cost, the looks left out.
    virtual void ForEachRowText(int64_t from, int64_t to, const EachRowText& each) const {
        for (int64_t r = from; r < to; ++r) each(r, Row(r).chars);
    }
};

// The select-and-copy view's snapshot as numbered lines 1..24.
class SnapshotText final : public ViewText {
public:
    explicit SnapshotText(const ViewLines& lines) : lines_(lines) {}
    int64_t FirstRow() const override { return 1; }
    int64_t EndRow() const override { return kScreenRows + 1; }
    ViewRow Row(int64_t row) const override { return {lines_[static_cast<size_t>(row - 1)], nullptr}; }

private:
    const ViewLines& lines_;
};

// A line's bytes as the views copy and search them: controls as spaces,
// trailing spaces removed.
std::string LineText(ViewRow row);

// The characters from cell a to cell b inclusive, in reading order whichever
// comes first; line breaks between rows as "\n"; a selection past a line's
// end takes no trailing blanks. As UTF-8, each byte in the font's charset.
std::string SelectedText(const ViewText& text, ViewCell a, ViewCell b, uint8_t charset);
std::string SelectedText(const ViewLines& lines, ViewCell a, ViewCell b, uint8_t charset);

// Typed text as the bytes that show it in the charset; characters no byte
// shows are left out.
std::string TextInCharset(std::u16string_view text, uint8_t charset);

// The next place, after (forward) or before cell from, where the bytes of
// needle stand on one line, ignoring the case of ASCII letters; the search
// wraps around the ends. Empty when needle is empty or stands nowhere.
std::optional<ViewCell> FindText(const ViewText& text, std::string_view needle, ViewCell from, bool forward);

// Where needle stands on a line: the first column of every match (1-based).
// The views use it to mark the matches they show.
template <class Each>
void ForEachMatch(std::string_view line, std::string_view needle, Each each);

bool SameLetters(std::string_view a, std::string_view b);

template <class Each>
void ForEachMatch(std::string_view line, std::string_view needle, Each each) {
    if (needle.empty() || needle.size() > line.size()) return;
    for (size_t at = 0; at + needle.size() <= line.size(); ++at)
        if (SameLetters(line.substr(at, needle.size()), needle)) each(static_cast<int>(at) + 1);
}

}  // namespace vex

/*
 * Puts the history and the live screen under one row numbering, split at ScreenRow(). Row() points
 * straight into the screen grid for screen rows and unpacks history rows into a small set of
 * slots; ForEachRowText reads history text without touching those slots.
 */
#include "texttools/scrollback_text.h"

#include <algorithm>

#include "model/terminal.h"

namespace vex {

int64_t ScrollbackText::FirstRow() const { return static_cast<int64_t>(t_.history.FirstHeld()); }

int64_t ScrollbackText::ScreenRow() const { return static_cast<int64_t>(t_.history.Pushed()); }

int64_t ScrollbackText::EndRow() const { return ScreenRow() + kScreenRows; }

ViewRow ScrollbackText::Row(int64_t row) const {
    const int64_t screen = ScreenRow();
    if (row >= screen) {
        const int r = static_cast<int>(row - screen) + 1;
        const ScreenTextGrid& cells = t_.screen.ScreenText;
        return {{reinterpret_cast<const char*>(cells.Row(r)), kScreenCols}, cells.Looks(r)};
    }
    const ScrollbackHistory& history = t_.history;
    const uint64_t n = static_cast<uint64_t>(row);
    Unpacked* u = nullptr;
    // A slot matches only if the generation agrees as well as the row number. Slots are refilled
    // in turn, so a returned history row is overwritten by the eighth miss after the one that
    // filled it.
    for (Unpacked& held : unpacked_)
        if (held.generation == history.Generation() && held.row == n) u = &held;
    if (!u) {
        u = &unpacked_[nextUnpacked_];
        nextUnpacked_ = (nextUnpacked_ + 1) % kUnpackedRows;
        u->generation = history.Generation();
        u->row = n;
        u->cells = history.At(n);
    }
    return {{reinterpret_cast<const char*>(u->cells.chars.data()), kScreenCols}, u->cells.attrs.data()};
}

void ScrollbackText::ForEachRowText(int64_t from, int64_t to, const EachRowText& each) const {
    const int64_t screen = ScreenRow();
    if (from < screen)
        t_.history.ForEachText(static_cast<uint64_t>(from), static_cast<uint64_t>(std::min(to, screen)),
                               [&](uint64_t n, std::string_view text) { each(static_cast<int64_t>(n), text); });
    // With the screen at 100, rows 95 to 103 come as history 95..99, then screen 100..102.
    for (int64_t r = std::max(from, screen); r < to; ++r) each(r, Row(r).chars);
}

}  // namespace vex

/*
 * Joins the history ring and the live screen into one run of row numbers, split at ScreenRow():
 * Row takes lower numbers from the history and the others from the screen.
 */
#include "texttools/scrollback_text.h"

#include "model/terminal.h"

namespace vex {

int64_t ScrollbackText::FirstRow() const { return static_cast<int64_t>(t_.history.FirstHeld()); }

int64_t ScrollbackText::ScreenRow() const { return static_cast<int64_t>(t_.history.Pushed()); }

int64_t ScrollbackText::EndRow() const { return ScreenRow() + kScreenRows; }

ViewRow ScrollbackText::Row(int64_t row) const {
    const int64_t screen = ScreenRow();
    if (row >= screen) {
        // Grid rows count from 1: with 500 rows pushed, row 500 is grid row 1.
        const int r = static_cast<int>(row - screen) + 1;
        const ScreenTextGrid& grid = t_.screen.ScreenText;
        return {{reinterpret_cast<const char*>(grid.Row(r)), kScreenCols}, t_.text.SlotAttrs(grid.Slot(r))};
    }
    const ScrollbackHistory::Row& h = t_.history.At(static_cast<uint64_t>(row));
    return {{reinterpret_cast<const char*>(h.chars.data()), kScreenCols}, h.attrs.data()};
}

}  // namespace vex

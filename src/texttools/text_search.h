// Finding text in a view's numbered lines a slice at a time, so a search
// over a deep history never holds the window: the window steps it from its
// event loop, a budget of rows per step. The search reads the rows' bytes in
// runs of rows folded into one buffer (case and controls as the views show
// them) and looks through the buffer with a linear-time search, so its cost
// does not grow with the pattern's length. GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texttools/select_text.h"

namespace vex {

// Rows one step of the window's search reads: a few milliseconds.
constexpr int kSearchSliceRows = 32768;

class TextSearch {
public:
    // The next place after (forward) or before cell from where needle
    // stands, as FindText finds it. Rows that arrive or drop out of the
    // text between steps are taken as they stand when a step reaches them.
    TextSearch(const ViewText& text, std::string_view needle, ViewCell from, bool forward);

    // Reads up to rows rows (at least one); true once the search is over.
    bool Step(int64_t rows);
    bool Done() const { return done_; }
    std::optional<ViewCell> Found() const { return found_; }
    // Rows read so far.
    int64_t RowsRead() const { return rowsRead_; }

private:
    // Looks through rows a..b-1 for the first (forward) or last match that
    // the start row's column limit allows.
    std::optional<ViewCell> SearchRows(int64_t a, int64_t b);
    bool Allowed(int64_t row, int col) const;
    void Finish(std::optional<ViewCell> found);

    const ViewText& text_;
    std::string needle_;  // folded as the rows are
    bool forward_;
    int64_t start_;  // the row the search starts and ends on
    int col_;        // the column on it
    bool wrapped_ = false;
    int64_t next_;  // forward: the next row to read; backward: one past it
    int64_t rowsRead_ = 0;
    bool done_ = false;
    std::optional<ViewCell> found_;
    std::string folded_;            // a run of rows, each ended by '\n'
    std::vector<uint32_t> starts_;  // where each of them begins in folded_
};

}  // namespace vex

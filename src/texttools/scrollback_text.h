// The scrollback view's lines, live: the history's rows oldest first, then
// the 24 rows of the screen as they stand now. Line n of the history keeps
// its number while rows arrive (the screen's first row is always line
// Pushed()), so a view that does not follow the end stays where it is
// until its lines drop out of the ring. GUI thread.
#pragma once

#include <array>

#include "model/scrollback_history.h"
#include "texttools/select_text.h"

namespace vex {

class Terminal;

class ScrollbackText final : public ViewText {
public:
    explicit ScrollbackText(const Terminal& t) : t_(t) {}
    int64_t FirstRow() const override;
    int64_t EndRow() const override;
    ViewRow Row(int64_t row) const override;
    void ForEachRowText(int64_t from, int64_t to, const EachRowText& each) const override;
    // The number of the screen's first row.
    int64_t ScreenRow() const;

private:
    // A history row as the screen had it, unpacked from the compact form
    // once for the few rows a view reads at a time.
    struct Unpacked {
        uint64_t generation = 0;  // 0: empty (the history's generations start at 1)
        uint64_t row = 0;
        ScrollbackHistory::Row cells;
    };
    static constexpr size_t kUnpackedRows = 8;

    const Terminal& t_;
    mutable std::array<Unpacked, kUnpackedRows> unpacked_;
    mutable size_t nextUnpacked_ = 0;
};

}  // namespace vex

// The scrollback view's lines, live: the history's rows oldest first, then
// the 24 rows of the screen as they stand now. Line n of the history keeps
// its number while rows arrive (the screen's first row is always line
// Pushed()), so a view that does not follow the end stays where it is
// until its lines drop out of the ring. GUI thread.
#pragma once

#include "texttools/select_text.h"

namespace vex {

class Terminal;

class ScrollbackText final : public ViewText {
public:
    explicit ScrollbackText(const Terminal& t) : t_(t) {}
    int64_t FirstRow() const override;
    int64_t EndRow() const override;
    ViewRow Row(int64_t row) const override;
    // The number of the screen's first row.
    int64_t ScreenRow() const;

private:
    const Terminal& t_;
};

}  // namespace vex

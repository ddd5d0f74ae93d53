#include "model/scrollback_history.h"

namespace vex {

void ScrollbackHistory::SetCapacity(int n) {
    capacity_ = n > 0 ? n : 0;
    pushed_ = 0;
    next_ = 0;
    // Default-initialised, not zeroed: a large ring's pages stay untouched
    // (and unbacked) until rows are pushed into them.
    rows_.reset(capacity_ ? new Row[static_cast<size_t>(capacity_)] : nullptr);
}

}  // namespace vex

#include "model/trace_line_list.h"

#include <algorithm>

namespace vex {

namespace {

// Room for the kept lines, the new one and a few separators before growing.
constexpr size_t kInitialSlots = 1024;
// The longest line: number, blanks, tag and a short string of body. Each slot
// holds that much from the start, so storing a line never allocates.
constexpr size_t kLongestLine = 8 + 32 + 256;

}  // namespace

void TraceLineList::AddLine(std::string_view line) {
    while (count_ > kKeptLines) PopFront();
    Push(line);
    scroll_ = true;
    Changed();
}

void TraceLineList::AddPlainLine(std::string_view line) {
    Push(line);
    Changed();
}

void TraceLineList::SetStatus(std::string_view text) {
    if (text == status_) return;
    status_.assign(text);
    statusChanged_ = true;
    Changed();
}

TraceLineList::Changes TraceLineList::TakeChanges() {
    Changes c;
    c.dropFront = std::min(dropped_, mirrored_);
    c.firstNew = count_ - std::min(added_, count_);
    c.scroll = scroll_;
    c.status = statusChanged_;
    mirrored_ = count_;
    dropped_ = added_ = 0;
    scroll_ = statusChanged_ = pending_ = false;
    return c;
}

void TraceLineList::ForgetCopy() {
    mirrored_ = 0;
    dropped_ = 0;
    added_ = count_;
    statusChanged_ = !status_.empty();
    pending_ = count_ > 0 || statusChanged_;
}

void TraceLineList::Push(std::string_view line) {
    if (count_ == slots_.size()) {
        // Full (separators can outgrow the ring): reopen it in order, twice as large.
        std::vector<std::string> grown(std::max(kInitialSlots, slots_.size() * 2));
        for (size_t i = count_; i < grown.size(); ++i) grown[i].reserve(kLongestLine);
        for (size_t i = 0; i < count_; ++i) grown[i].swap(slots_[(head_ + i) % slots_.size()]);
        slots_.swap(grown);
        head_ = 0;
    }
    slots_[(head_ + count_) % slots_.size()].assign(line);
    ++count_;
    ++added_;
}

void TraceLineList::PopFront() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
    ++dropped_;
}

void TraceLineList::Changed() {
    if (pending_) return;
    pending_ = true;
    if (onChange_) onChange_();
}

}  // namespace vex

// The trace window's contents: the lines, their trimming and the status
// summary, kept apart from the window so that they exist before it does (the
// main window builds its terminal first) and outlive every hiding of it.
// GUI thread only: the terminal writes through the TraceSink side from inside
// the receive pump and the 15 ms timer; the window reads what changed when it
// next brings its copy up to date, so a burst of lines costs it one update.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/trace_sink.h"

namespace vex {

class TraceLineList final : public TraceSink {
public:
    // Older lines kept when a numbered line arrives: with it, at most 1001.
    static constexpr size_t kKeptLines = 1000;

    bool Shown() const override { return shown_; }
    void AddLine(std::string_view line) override;
    void AddPlainLine(std::string_view line) override;
    void SetStatus(std::string_view text) override;

    // The window tells whether it is visible; hidden, no line is counted.
    void SetShown(bool shown) { shown_ = shown; }
    // Called on the first change after TakeChanges, not on every line: the
    // window schedules its one update from here.
    void OnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

    size_t Count() const { return count_; }
    // Line i, 0 being the oldest kept.
    std::string_view Line(size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    std::string_view Status() const { return status_; }

    // How a copy that matched the list at the previous TakeChanges is brought
    // to match it now: drop dropFront lines from its top, then append the
    // list's lines from firstNew on; scroll to the bottom if a numbered line
    // came; show Status() if it changed.
    struct Changes {
        size_t dropFront = 0;
        size_t firstNew = 0;
        bool scroll = false;
        bool status = false;
    };
    Changes TakeChanges();
    bool Pending() const { return pending_; }
    // For a new, empty copy: the next TakeChanges hands over every line and
    // the status.
    void ForgetCopy();

private:
    void Push(std::string_view line);
    void PopFront();
    void Changed();

    // A ring of lines, each string made large enough for any line once, so
    // a steady trace allocates nothing.
    std::vector<std::string> slots_;
    size_t head_ = 0;
    size_t count_ = 0;

    // Since the last TakeChanges.
    size_t mirrored_ = 0;
    size_t dropped_ = 0;
    size_t added_ = 0;
    bool scroll_ = false;
    bool statusChanged_ = false;
    bool pending_ = false;

    std::string status_;
    bool shown_ = false;
    std::function<void()> onChange_;
};

}  // namespace vex

// Where trace lines go: the trace window's list when it is shown, a recorder
// in the replay tool and the tests. Called on the GUI thread: the lines from
// inside the receive pump, the separator from a keyboard command, the status
// from the 15 ms timer. Shown() is asked first so that no line is formatted
// and no status computed while nobody looks.
#pragma once

#include <string_view>

namespace vex {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual bool Shown() const = 0;
    // One numbered line, "000001  PASS: <ESC>[2J"; bytes as they came. The
    // list keeps the 1000 lines before it and scrolls to it.
    virtual void AddLine(std::string_view line) = 0;
    // A line added as it is, shown or not: no number, no trimming, no
    // scrolling (the separator between runs).
    virtual void AddPlainLine(std::string_view) {}
    // The one-line summary of the interpreter above the list.
    virtual void SetStatus(std::string_view) {}
};

// The trace window before it is opened: it records nothing.
class HiddenTrace final : public TraceSink {
public:
    bool Shown() const override { return false; }
    void AddLine(std::string_view) override {}
};

}  // namespace vex

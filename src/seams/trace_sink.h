// Where trace lines go: the trace window when it is shown, a recorder in the
// replay tool and the tests. Called on the GUI thread from inside the receive
// pump. Shown() is asked first so that no line is formatted while nobody looks.
#pragma once

#include <string_view>

namespace vex {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual bool Shown() const = 0;
    // One numbered line, "000001  PASS: <ESC>[2J"; bytes as they came.
    virtual void AddLine(std::string_view line) = 0;
};

// The trace window before it is opened: it records nothing.
class HiddenTrace final : public TraceSink {
public:
    bool Shown() const override { return false; }
    void AddLine(std::string_view) override {}
};

}  // namespace vex

// Where trace lines go: the trace window when it exists, a recorder in tests
// and the replay tool. Called on the GUI thread from inside the receive pump.
// Shown() is asked first so that no line is formatted while nobody looks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

class RecordingTrace final : public TraceSink {
public:
    bool Shown() const override { return shown; }
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
    bool shown = true;
    std::vector<std::string> lines;
};

}  // namespace vex

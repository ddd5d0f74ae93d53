// The output log file as the terminal sees it: opened by the log command,
// then one byte written and flushed at a time by OutputChar while LogActive
// is set, all on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

namespace vex {

class LogSink {
public:
    virtual ~LogSink() = default;
    // Creates or truncates the file; false when it cannot be written.
    virtual bool Open(const std::string& path) = 0;
    // False when the byte could not be written; the caller then closes the log.
    virtual bool WriteAndFlush(uint8_t ch) = 0;
    // Ends the file; closing a log that is not open does nothing.
    virtual void Close() = 0;
};

// No file system: nothing opens, so logging never starts.
class NoLog final : public LogSink {
public:
    bool Open(const std::string&) override { return false; }
    bool WriteAndFlush(uint8_t) override { return false; }
    void Close() override {}
};

}  // namespace vex

// The output log file as OutputChar sees it: one byte written and flushed at
// a time, on the GUI thread, only while LogActive is set.
#pragma once

#include <cstdint>
#include <string>

namespace vex {

class LogSink {
public:
    virtual ~LogSink() = default;
    // False when the byte could not be written; the caller then closes the log.
    virtual bool WriteAndFlush(uint8_t ch) = 0;
    virtual void Close() = 0;
};

class RecordingLog final : public LogSink {
public:
    bool WriteAndFlush(uint8_t ch) override {
        if (failNext) return false;
        bytes.push_back(static_cast<char>(ch));
        return true;
    }
    void Close() override { closed = true; }
    std::string bytes;
    bool failNext = false;
    bool closed = false;
};

}  // namespace vex

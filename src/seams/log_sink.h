// The output log file as the terminal sees it: opened by the log command,
// then written by OutputChar while LogActive is set, all on the GUI thread.
// A byte goes in written and flushed; inside a receive-pump tick it may wait
// in a buffer that the pump flushes at the tick's end, before the window
// shows what it drew.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_id.h"

namespace vex {

class LogSink {
public:
    virtual ~LogSink() = default;
    // Creates or truncates the file; false when it cannot be written, and
    // when it is keep (the file being pasted), which is then left whole.
    virtual bool Open(const std::string& path, const FileId& keep) = 0;
    // False when the byte could not be written; the caller then closes the log.
    virtual bool WriteAndFlush(uint8_t ch) = 0;
    // Ends the file, with what is buffered; closing a log that is not open
    // does nothing.
    virtual void Close() = 0;
    // A byte that may wait for Flush; false when the file could not take
    // what was buffered. A sink without a buffer writes it at once.
    virtual bool Write(uint8_t ch) { return WriteAndFlush(ch); }
    virtual bool Flush() { return true; }
    // The open file, so a paste can refuse it; nothing for a sink without one.
    virtual FileId Id() const { return {}; }
    // Why the last Open failed, in words for a message; empty when unknown.
    virtual std::string OpenError() const { return {}; }
    // Why the last write or flush failed ("No space left on device"); empty when unknown.
    virtual std::string WriteError() const { return {}; }
};

// No file system: nothing opens, so logging never starts.
class NoLog final : public LogSink {
public:
    bool Open(const std::string&, const FileId&) override { return false; }
    bool WriteAndFlush(uint8_t) override { return false; }
    void Close() override {}
};

}  // namespace vex

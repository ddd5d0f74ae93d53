// The replay's own sinks: what the terminal would have sent, traced, logged
// and shown in a message box, kept for the report within fixed bounds so a
// capture of any length replays in the same memory. Each keeps the most
// recent entries and counts them all. Used by the Replayer on the thread that
// pumps, from inside the receive pump.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay/recording_serial_device.h"
#include "seams/log_sink.h"
#include "seams/message_box.h"
#include "seams/trace_sink.h"

namespace vex {

// The last `capacity` bytes of a stream, and the length of the whole stream.
class ByteTail {
public:
    explicit ByteTail(size_t capacity) : ring_(capacity, '\0') {}
    void Push(char b) {
        ring_[next_] = b;
        if (++next_ == ring_.size()) next_ = 0;
        ++total_;
    }
    void Append(const char* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) Push(bytes[i]);
    }
    uint64_t Total() const { return total_; }
    // The kept bytes, oldest first.
    std::string Text() const {
        if (total_ < ring_.size()) return ring_.substr(0, next_);
        return ring_.substr(next_) + ring_.substr(0, next_);
    }

private:
    std::string ring_;
    size_t next_ = 0;
    uint64_t total_ = 0;
};

// The last `capacity` lines, and how many there were. Once every slot has
// been used a new line reuses its slot's storage, so a long run does not
// allocate per line.
class LineTail {
public:
    explicit LineTail(size_t capacity) : ring_(capacity) {}
    void Add(std::string_view line) {
        ring_[next_].assign(line);
        if (++next_ == ring_.size()) next_ = 0;
        ++total_;
    }
    uint64_t Total() const { return total_; }
    // The kept lines, oldest first.
    std::vector<std::string> Lines() const {
        const size_t kept = total_ < ring_.size() ? static_cast<size_t>(total_) : ring_.size();
        std::vector<std::string> out;
        out.reserve(kept);
        size_t at = (next_ + ring_.size() - kept) % ring_.size();
        for (size_t i = 0; i < kept; ++i, at = (at + 1) % ring_.size()) out.push_back(ring_[at]);
        return out;
    }

private:
    std::vector<std::string> ring_;
    size_t next_ = 0;
    uint64_t total_ = 0;
};

// The trace window, shown for the whole replay.
class ReplayTrace final : public TraceSink {
public:
    explicit ReplayTrace(size_t capacity) : lines(capacity) {}
    bool Shown() const override { return true; }
    void AddLine(std::string_view line) override { lines.Add(line); }
    LineTail lines;
};

// The output log, a file that never fails.
class ReplayLog final : public LogSink {
public:
    explicit ReplayLog(size_t capacity) : bytes(capacity) {}
    bool Open(const std::string&, const FileId&) override { return true; }
    bool WriteAndFlush(uint8_t ch) override {
        bytes.Push(static_cast<char>(ch));
        return true;
    }
    void Close() override {}
    ByteTail bytes;
};

class ReplayMessages final : public MessageBox {
public:
    explicit ReplayMessages(size_t capacity) : texts(capacity) {}
    void Show(const std::string& text) override { texts.Add(text); }
    LineTail texts;
};

// The port: accepts every write and keeps the tail of what was sent.
class ReplayPort final : public RecordingSerialDevice {
public:
    explicit ReplayPort(size_t capacity) : replies(capacity) {}
    int64_t Write(Handle, const uint8_t* bytes, uint32_t count) override {
        replies.Append(reinterpret_cast<const char*>(bytes), count);
        return count;
    }
    ByteTail replies;
};

}  // namespace vex

// The output log as a file: created or emptied on open; a byte written and
// flushed goes straight to the operating system, bytes of a pump tick are
// gathered and handed over in one write at its end. Either way the file is
// as current as the screen whenever the window paints. GUI thread: the log
// command opens and closes it, OutputChar writes to it through LogChar.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "seams/log_sink.h"

namespace vex {

class FileLogSink final : public LogSink {
public:
    // warnings: where the one line about a log that stopped goes (null: nowhere).
    explicit FileLogSink(std::FILE* warnings = stderr) : warnings_(warnings) {}
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;

    // A plain file, emptied; or a character device (a terminal, /dev/null).
    // A folder, FIFO or socket is refused without waiting, and so is keep.
    // A write that would wait (a device without room) fails instead: the
    // log never holds the window.
    bool Open(const std::string& path, const FileId& keep) override;
    // Flushed means handed to the system: in the file for any reader.
    bool WriteAndFlush(uint8_t ch) override;
    // Writes out what is buffered, ignoring a failure, and closes.
    void Close() override;
    bool Write(uint8_t ch) override;
    bool Flush() override;
    FileId Id() const override { return id_; }
    std::string OpenError() const override { return error_; }
    std::string WriteError() const override { return writeError_; }

private:
    static constexpr size_t kBufferSize = 1 << 16;

    // A write the file refused: said once on the warnings stream, kept for WriteError.
    void WriteFailed(int code);

    std::FILE* warnings_;
    int fd_ = -1;
    FileId id_;
    std::string path_;
    std::string error_;
    std::string writeError_;
    size_t used_ = 0;
    std::unique_ptr<uint8_t[]> buffer_ = std::make_unique<uint8_t[]>(kBufferSize);
};

}  // namespace vex

#include "platform/file_log_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace vex {

FileLogSink::~FileLogSink() { Close(); }

bool FileLogSink::Open(const std::string& path) {
    Close();
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    return fd_ >= 0;
}

bool FileLogSink::Write(uint8_t ch) {
    if (fd_ < 0) return false;
    if (used_ == kBufferSize && !Flush()) return false;
    buffer_[used_++] = ch;
    return true;
}

bool FileLogSink::Flush() {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < used_) {
        const ssize_t k = ::write(fd_, buffer_.get() + done, used_ - done);
        if (k > 0) {
            done += static_cast<size_t>(k);
        } else if (k < 0 && errno == EINTR) {
            continue;
        } else {
            used_ = 0;  // what the file did not take is lost with the log
            return false;
        }
    }
    used_ = 0;
    return true;
}

bool FileLogSink::WriteAndFlush(uint8_t ch) { return Write(ch) && Flush(); }

void FileLogSink::Close() {
    if (fd_ < 0) return;
    Flush();
    ::close(fd_);
    fd_ = -1;
}

}  // namespace vex

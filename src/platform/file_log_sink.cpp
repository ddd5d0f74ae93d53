#include "platform/file_log_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vex {

FileLogSink::~FileLogSink() { Close(); }

namespace {

// What a name that is no file for a log is, in words.
std::string NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe (FIFO), not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a plain file";
}

}  // namespace

bool FileLogSink::Open(const std::string& path, const FileId& keep) {
    Close();
    error_.clear();
    writeError_.clear();
    if (path.empty() || path.find('\0') != std::string::npos) {
        error_ = "is not a file name";
        return false;
    }
    // Opened without emptying it and without waiting (a FIFO or a device
    // would make a plain open wait): what it is decides first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int e = errno;
        struct stat st;
        error_ = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) ? NotAFile(st.st_mode)
                                                                                                : std::strerror(e);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    const FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    // A terminal or /dev/null named on purpose is written as it is; anything
    // else that is not a plain file is refused.
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        error_ = NotAFile(st.st_mode);
    } else if (keep.Known() && id == keep) {
        error_ = "is the file being pasted; it is left as it is";
    } else if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        error_ = std::strerror(errno);
    }
    if (!error_.empty()) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    id_ = id;
    path_ = path;
    return true;
}

void FileLogSink::WriteFailed(int code) {
    writeError_ = code != 0 ? std::strerror(code) : "the file took nothing";
    if (warnings_)
        std::fprintf(warnings_, "vexlume: the log %s cannot be written: %s; logging stopped\n", path_.c_str(),
                     writeError_.c_str());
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
            WriteFailed(k < 0 ? errno : 0);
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
    id_ = {};
}

}  // namespace vex

#include "platform/uucp_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/serial_device_names.h"

namespace vex {

namespace {

constexpr char kDevPrefix[] = "/dev/";

bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// The pid a lock's text may stand for: decimal, blanks around it allowed.
std::optional<pid_t> DecimalPid(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    int64_t n = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10) {
        n = n * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i != text.size() || n > INT32_MAX) return std::nullopt;
    return static_cast<pid_t>(n);
}

// Whether a lock's content names a live process: as text, or as the four
// binary bytes of the oldest tools' format.
bool NamesLiveProcess(const std::string& content) {
    if (auto pid = DecimalPid(content); pid && Alive(*pid)) return true;
    if (content.size() == sizeof(int32_t)) {
        int32_t pid;
        std::memcpy(&pid, content.data(), sizeof pid);
        if (Alive(pid)) return true;
    }
    return false;
}

enum class Found { None, Live, Stale, Foreign };

int OpenDirectory(const std::string& dir) {
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What stands under name in the lock directory, without following a link.
Found Inspect(int dirFd, const std::string& name) {
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Found::None : Found::Foreign;
    std::string content;
    if (S_ISLNK(st.st_mode)) {
        // Some tools lock with a link whose text is the pid.
        char buf[64];
        ssize_t n = ::readlinkat(dirFd, name.c_str(), buf, sizeof buf);
        if (n > 0) content.assign(buf, static_cast<size_t>(n));
    } else if (S_ISREG(st.st_mode)) {
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A lock we cannot read may well be live: leave the port alone.
        if (fd < 0) return errno == ENOENT ? Found::None : Found::Live;
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n > 0) content.assign(buf, static_cast<size_t>(n));
    } else {
        return Found::Foreign;  // a directory or a device: never ours to remove
    }
    return NamesLiveProcess(content) ? Found::Live : Found::Stale;
}

std::string LockText(pid_t pid) {
    char text[16];
    snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

// Makes the lock file; false with errno set when it could not be made whole.
bool Create(int dirFd, const std::string& name, pid_t pid) {
    int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = LockText(pid);
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int saved = errno;
    // Readable by every tool whatever our umask.
    ::fchmod(fd, 0644);
    ::close(fd);
    if (!whole) {
        ::unlinkat(dirFd, name.c_str(), 0);
        errno = saved ? saved : EIO;
    }
    return whole;
}

}  // namespace

std::string SystemLockDirectory() {
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        struct stat st;
        if (::lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0) return dir;
    }
    return {};
}

std::string UucpLockName(const std::string& realDevicePath) {
    std::string name;
    if (realDevicePath.rfind(kDevPrefix, 0) == 0 && realDevicePath.size() > sizeof kDevPrefix - 1) {
        name = realDevicePath.substr(sizeof kDevPrefix - 1);
        for (char& c : name)
            if (c == '/') c = '_';
    } else {
        const size_t slash = realDevicePath.rfind('/');
        name = slash == std::string::npos ? realDevicePath : realDevicePath.substr(slash + 1);
    }
    return "LCK.." + name;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : dir_(std::move(other.dir_)), name_(std::exchange(other.name_, {})), pid_(other.pid_) {}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
    if (this != &other) {
        Release();
        dir_ = std::move(other.dir_);
        name_ = std::exchange(other.name_, {});
        pid_ = other.pid_;
    }
    return *this;
}

UucpLock::Result UucpLock::Take(const std::string& lockDir, const std::string& devicePath, pid_t pid) {
    Release();
    if (lockDir.empty()) return Result::NotTaken;
    // O_NOFOLLOW on the directory itself: a lock directory that is a link
    // may lead anywhere, so it is not used at all.
    const int dirFd = OpenDirectory(lockDir);
    if (dirFd < 0) return Result::NotTaken;

    const std::string real = RealDevicePath(devicePath);
    const std::string name = UucpLockName(real);
    // Tools that name the lock after the bare base name (LCK..3 for
    // /dev/pts/3) are honoured too; we write only the usual name.
    std::vector<std::string> names{name};
    const size_t slash = real.rfind('/');
    const std::string plain = "LCK.." + (slash == std::string::npos ? real : real.substr(slash + 1));
    if (plain != name) names.push_back(plain);

    auto give = [dirFd](Result r) {
        ::close(dirFd);
        return r;
    };
    for (const std::string& n : names) {
        switch (Inspect(dirFd, n)) {
            case Found::None: break;
            case Found::Live: return give(Result::InUse);
            case Found::Foreign: return give(Result::NotTaken);
            case Found::Stale:
                if (::unlinkat(dirFd, n.c_str(), 0) != 0 && errno != ENOENT) return give(Result::NotTaken);
                break;
        }
    }
    if (!Create(dirFd, name, pid)) {
        // Someone made it between our look and our create: theirs if live.
        if (errno == EEXIST && Inspect(dirFd, name) == Found::Live) return give(Result::InUse);
        return give(Result::NotTaken);
    }
    ::close(dirFd);
    dir_ = lockDir;
    name_ = name;
    pid_ = pid;
    return Result::Taken;
}

void UucpLock::Release() {
    if (name_.empty()) return;
    const std::string name = std::exchange(name_, {});
    const int dirFd = OpenDirectory(dir_);
    if (dirFd < 0) return;
    // Only a lock that still names us is ours to remove.
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n > 0 && DecimalPid(std::string(buf, static_cast<size_t>(n))) == pid_) ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(dirFd);
}

}  // namespace vex

#include "platform/uucp_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <limits.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/device_holders.h"

namespace vex {

namespace {

constexpr char kLockPrefix[] = "LCK..";

bool Alive(pid_t pid) { return ProcessRuns(pid); }

// The live process a lock's content names: as text, or as the four binary
// bytes of the oldest tools' format.
std::optional<pid_t> LivePid(const std::string& content) {
    if (auto pid = DecimalPid(content); pid && Alive(*pid)) return pid;
    if (content.size() == sizeof(int32_t)) {
        int32_t pid;
        std::memcpy(&pid, content.data(), sizeof pid);
        if (Alive(pid)) return pid;
    }
    return std::nullopt;
}

enum class Found { None, Live, Stale, Foreign };

struct Inspection {
    Found found = Found::None;
    pid_t pid = 0;  // the live owner, where one could be read
};

int OpenDirectory(const std::string& dir) {
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What stands under name in the lock directory, without following a link.
Inspection Inspect(int dirFd, const std::string& name) {
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno == ENOENT ? Found::None : Found::Foreign};
    std::string content;
    if (S_ISLNK(st.st_mode)) {
        // Some tools lock with a link whose text is the pid.
        char buf[64];
        ssize_t n = ::readlinkat(dirFd, name.c_str(), buf, sizeof buf);
        if (n > 0) content.assign(buf, static_cast<size_t>(n));
    } else if (S_ISREG(st.st_mode)) {
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A lock we cannot read may well be live: leave the port alone.
        if (fd < 0) return {errno == ENOENT ? Found::None : Found::Live};
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n > 0) content.assign(buf, static_cast<size_t>(n));
    } else {
        return {Found::Foreign};  // a directory or a device: never ours to remove
    }
    if (const std::optional<pid_t> pid = LivePid(content)) return {Found::Live, *pid};
    return {Found::Stale};
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The text of a lock that the directory listing says is a file or a link,
// read without following a link and without opening anything else (a
// device or a FIFO may stand there).
bool ReadLockText(int dirFd, const dirent& e, std::string& text) {
    unsigned char type = e.d_type;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(dirFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    char buf[64];
    ssize_t n = -1;
    if (type == DT_LNK) {
        n = ::readlinkat(dirFd, e.d_name, buf, sizeof buf);
    } else if (type == DT_REG) {
        const int fd = ::openat(dirFd, e.d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        n = ::read(fd, buf, sizeof buf);
        ::close(fd);
    }
    if (n <= 0) return false;
    text.assign(buf, static_cast<size_t>(n));
    return true;
}

// Whether a live lock of another process, under a name not among ours,
// belongs to a process that has the device open: a tool given a path we
// could not guess. Every pid named is asked about once, however many locks
// name it.
bool HeldUnderOtherName(int dirFd, const std::vector<std::string>& ours, dev_t device, pid_t self) {
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return false;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return false;
    }
    std::vector<pid_t> named;
    std::string text;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, kLockPrefix, sizeof kLockPrefix - 1) != 0) continue;
        if (Contains(ours, e->d_name) || !ReadLockText(dirFd, *e, text)) continue;
        if (const std::optional<pid_t> pid = DecimalPid(text)) named.push_back(*pid);
        if (text.size() == sizeof(int32_t)) {
            int32_t pid;
            std::memcpy(&pid, text.data(), sizeof pid);
            named.push_back(pid);
        }
    }
    ::closedir(d);
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return std::any_of(named.begin(), named.end(),
                       [&](pid_t p) { return p != self && Alive(p) && HoldsDevice(p, device); });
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

std::string SystemLockDirectory() {
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        struct stat st;
        if (::lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0) return dir;
    }
    return {};
}

std::string UucpLockName(const std::string& path, const std::string& devRoot) {
    const std::string prefix = devRoot + "/";
    std::string name;
    if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size()) {
        name = path.substr(prefix.size());
        for (char& c : name)
            if (c == '/') c = '_';
    } else {
        const size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return kLockPrefix + name;
}

LockNames PortLockNames(const std::string& devicePath, const std::string& devRoot) {
    const std::string root = RealDevicePath(devRoot);
    const std::string real = RealDevicePath(devicePath);
    LockNames names;
    auto add = [](std::vector<std::string>& to, std::string name) {
        // A name no file can have is one no tool could have made either.
        if (name.size() > NAME_MAX || name.size() == sizeof kLockPrefix - 1 || Contains(to, name)) return;
        to.push_back(std::move(name));
    };
    add(names.held, UucpLockName(real, root));
    for (const std::string& alias : DeviceAliases(devicePath, devRoot)) add(names.held, UucpLockName(alias, root));
    names.checked = names.held;
    // Tools that name the lock after the bare base name (LCK..3 for
    // /dev/pts/3) are honoured too; we do not write it.
    const size_t slash = real.rfind('/');
    add(names.checked, kLockPrefix + (slash == std::string::npos ? real : real.substr(slash + 1)));
    return names;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : dir_(std::move(other.dir_)), names_(std::exchange(other.names_, {})), pid_(other.pid_) {}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
    if (this != &other) {
        Release();
        dir_ = std::move(other.dir_);
        names_ = std::exchange(other.names_, {});
        pid_ = other.pid_;
    }
    return *this;
}

UucpLock::Result UucpLock::Take(const std::string& lockDir, const std::string& devicePath, pid_t pid) {
    struct stat st;
    const dev_t device = ::stat(devicePath.c_str(), &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : 0;
    return Take(lockDir, PortLockNames(devicePath), pid, device);
}

UucpLock::Result UucpLock::Take(const std::string& lockDir, const LockNames& names, pid_t pid, dev_t device) {
    Release();
    if (lockDir.empty()) return Result::NotTaken;
    // O_NOFOLLOW on the directory itself: a lock directory that is a link
    // may lead anywhere, so it is not used at all.
    const int dirFd = OpenDirectory(lockDir);
    if (dirFd < 0) return Result::NotTaken;

    std::vector<std::string> made;
    auto give = [&](Result r) {
        if (r == Result::InUse)
            for (const std::string& n : made) ::unlinkat(dirFd, n.c_str(), 0);
        ::close(dirFd);
        return r;
    };
    std::vector<std::string> unusable;
    for (const std::string& n : names.checked) {
        switch (Inspect(dirFd, n).found) {
            case Found::None: break;
            case Found::Live: return give(Result::InUse);
            case Found::Foreign: unusable.push_back(n); break;
            case Found::Stale:
                if (::unlinkat(dirFd, n.c_str(), 0) != 0 && errno != ENOENT) unusable.push_back(n);
                break;
        }
    }
    if (device != 0 && HeldUnderOtherName(dirFd, names.checked, device, pid)) return give(Result::InUse);
    for (const std::string& n : names.held) {
        if (Contains(unusable, n)) continue;
        if (Create(dirFd, n, pid)) {
            made.push_back(n);
        } else if (errno == EEXIST && Inspect(dirFd, n).found == Found::Live) {
            // Someone made it between our look and our create: theirs.
            return give(Result::InUse);
        }
    }
    if (made.empty()) return give(Result::NotTaken);
    ::close(dirFd);
    dir_ = lockDir;
    names_ = std::move(made);
    pid_ = pid;
    return Result::Taken;
}

void UucpLock::Release() {
    if (names_.empty()) return;
    const std::vector<std::string> names = std::exchange(names_, {});
    const int dirFd = OpenDirectory(dir_);
    if (dirFd < 0) return;
    for (const std::string& name : names) {
        // Only a lock that still names us is ours to remove.
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n > 0 && DecimalPid(std::string(buf, static_cast<size_t>(n))) == pid_) ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(dirFd);
}

}  // namespace vex

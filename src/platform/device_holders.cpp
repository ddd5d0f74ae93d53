#include "platform/device_holders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vex {

namespace {

// The major number of every pseudo-terminal's slave side; its minor is the
// pair's index, which the master's fdinfo shows as "tty-index".
constexpr unsigned kPtySlaveMajor = 136;

struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
};

bool EndsWith(const char* s, size_t n, const char* tail) {
    const size_t t = std::strlen(tail);
    return n >= t && std::memcmp(s + n - t, tail, t) == 0;
}

// The pair index a pseudo-terminal master fd stands for, or -1.
long MasterIndex(const std::string& pidDir, const char* fdName) {
    const std::string path = pidDir + "/fdinfo/" + fdName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* at = std::strstr(buf, "tty-index:");
    if (!at) return -1;
    char* end = nullptr;
    const long index = std::strtol(at + std::strlen("tty-index:"), &end, 10);
    return end == at + std::strlen("tty-index:") ? -1 : index;
}

struct Scan {
    bool device = false;  // has the device open
    bool master = false;  // has the master of the device's own pseudo-terminal pair open
};

Scan ScanProcess(const std::string& pidDir, dev_t device, bool lookForMaster) {
    Scan scan;
    const std::string fdDir = pidDir + "/fd";
    std::unique_ptr<DIR, CloseDir> d(opendir(fdDir.c_str()));
    if (!d) return scan;
    const int dirFd = dirfd(d.get());
    while (const dirent* e = readdir(d.get())) {
        if (e->d_name[0] == '.') continue;
        char target[256];
        const ssize_t n = ::readlinkat(dirFd, e->d_name, target, sizeof target);
        // Pipes, sockets and anonymous files are shown as "type:[inode]";
        // only a file with a path can be a device.
        if (n <= 0 || target[0] != '/') continue;
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode)) continue;
        if (st.st_rdev == device) scan.device = true;
        else if (lookForMaster && EndsWith(target, static_cast<size_t>(n), "/ptmx") &&
                 MasterIndex(pidDir, e->d_name) == static_cast<long>(minor(device)))
            scan.master = true;
    }
    return scan;
}

}  // namespace

bool ProcessRuns(pid_t pid, const std::string& procRoot) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) return false;
    const std::string path = procRoot + "/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // /proc hidden from us: the signal's word stands
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return true;
    buf[n] = '\0';
    // "pid (name) S ...": the name may hold blanks and parentheses, so the
    // state follows the last ')'.
    const char* close = std::strrchr(buf, ')');
    return !(close && close[1] == ' ' && close[2] == 'Z');
}

bool HasDeviceOpen(pid_t pid, dev_t device, const std::string& procRoot) {
    if (pid <= 0) return false;
    return ScanProcess(procRoot + "/" + std::to_string(pid), device, false).device;
}

bool HoldsDevice(pid_t pid, dev_t device, const std::string& procRoot) {
    if (pid <= 0) return false;
    const Scan scan = ScanProcess(procRoot + "/" + std::to_string(pid), device, major(device) == kPtySlaveMajor);
    return scan.device && !scan.master;
}

std::vector<pid_t> DeviceHolders(dev_t device, pid_t self, const std::string& procRoot) {
    std::vector<pid_t> holders;
    std::unique_ptr<DIR, CloseDir> d(opendir(procRoot.c_str()));
    if (!d) return holders;
    const bool pty = major(device) == kPtySlaveMajor;
    while (const dirent* e = readdir(d.get())) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
        const Scan scan = ScanProcess(procRoot + "/" + e->d_name, device, pty);
        if (scan.device && !scan.master) holders.push_back(static_cast<pid_t>(pid));
    }
    return holders;
}

}  // namespace vex

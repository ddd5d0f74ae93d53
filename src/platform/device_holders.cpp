#include "platform/device_holders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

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
    bool denied = false;  // its open files are not ours to read
};

Scan ScanProcess(const std::string& pidDir, dev_t device, bool lookForMaster) {
    Scan scan;
    const std::string fdDir = pidDir + "/fd";
    std::unique_ptr<DIR, CloseDir> d(opendir(fdDir.c_str()));
    if (!d) {
        scan.denied = errno == EACCES || errno == EPERM;
        return scan;
    }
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
        if (st.st_rdev == device)
            scan.device = true;
        else if (lookForMaster && EndsWith(target, static_cast<size_t>(n), "/ptmx") &&
                 MasterIndex(pidDir, e->d_name) == static_cast<long>(minor(device)))
            scan.master = true;
    }
    return scan;
}

// A small /proc file whole (status is about 1.5 KiB), empty when unreadable.
std::string ReadProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 64 * 1024;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// The parent of a process, from its stat; 0 when it cannot be read.
pid_t ParentOf(const std::string& procRoot, pid_t pid) {
    const std::string stat = ReadProcFile(procRoot + "/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    return fields >> state >> ppid ? static_cast<pid_t>(ppid) : 0;
}

// Kernel threads (PF_KTHREAD in stat's flags) and zombies have no open
// files, though an ordinary user may not list them either.
bool HoldsNothing(const std::string& pidDir) {
    const std::string stat = ReadProcFile(pidDir + "/stat");
    // "pid (name) S ppid pgrp session tty tpgid flags ...": the name may
    // hold blanks and parentheses, so the fields follow the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid, pgrp, session, tty, tpgid;
    unsigned long flags = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> tty >> tpgid >> flags)) return false;
    constexpr unsigned long kKernelThread = 0x00200000;
    return state == "Z" || state == "X" || (flags & kKernelThread) != 0;
}

}  // namespace

bool CredentialsMayOpen(const std::string& statusText, const DeviceNode& node) {
    if (node.accessList) return true;
    std::istringstream status(statusText);
    std::string line;
    long fsUid = -1, fsGid = -1;
    std::vector<long> groups;
    unsigned long long caps = 0;
    bool sawCaps = false;
    // "Uid:\treal\teffective\tsaved\tfs"; the file system ids decide an open.
    auto last = [](const std::string& rest) {
        std::istringstream in(rest);
        long v = -1;
        for (long x; in >> x;) v = x;
        return v;
    };
    while (std::getline(status, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon), rest = line.substr(colon + 1);
        if (key == "Uid")
            fsUid = last(rest);
        else if (key == "Gid")
            fsGid = last(rest);
        else if (key == "Groups") {
            std::istringstream in(rest);
            for (long g; in >> g;) groups.push_back(g);
        } else if (key == "CapEff") {
            sawCaps = std::sscanf(rest.c_str(), "%llx", &caps) == 1;
        }
    }
    if (fsUid < 0 || fsGid < 0 || !sawCaps) return true;
    // CAP_DAC_OVERRIDE opens anything; CAP_DAC_READ_SEARCH reads anything.
    constexpr unsigned long long kOverride = 1ull << 1, kReadSearch = 1ull << 2;
    if (caps & (kOverride | kReadSearch)) return true;
    if (fsUid == static_cast<long>(node.owner)) return (node.mode & (S_IRUSR | S_IWUSR)) != 0;
    bool inGroup = fsGid == static_cast<long>(node.group);
    for (long g : groups) inGroup = inGroup || g == static_cast<long>(node.group);
    if (inGroup) return (node.mode & (S_IRGRP | S_IWGRP)) != 0;
    return (node.mode & (S_IROTH | S_IWOTH)) != 0;
}

namespace {

bool NodeFrom(const struct stat& st, bool accessList, DeviceNode& node) {
    if (!S_ISCHR(st.st_mode)) return false;
    node = DeviceNode{st.st_rdev, st.st_uid, st.st_gid, st.st_mode, accessList};
    return true;
}

bool ListsAccess(ssize_t size) { return size > 0; }

// Whether /proc is mounted to show us none of another user's processes
// (hidepid=2, "invisible"): then what we cannot see we cannot check.
bool ProcHidesOthers(const std::string& procRoot) {
    std::istringstream mounts(ReadProcFile(procRoot + "/self/mountinfo"));
    std::string line;
    while (std::getline(mounts, line)) {
        // "36 25 0:5 / /proc rw,nosuid - proc proc rw,hidepid=invisible"
        std::istringstream fields(line);
        std::string id, parent, dev, root, point;
        if (!(fields >> id >> parent >> dev >> root >> point) || point != "/proc") continue;
        if (line.find("hidepid=2") != std::string::npos || line.find("hidepid=invisible") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

bool ReadDeviceNode(const std::string& path, DeviceNode& node) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return NodeFrom(st, ListsAccess(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0)), node);
}

bool ReadDeviceNode(int fd, DeviceNode& node) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    return NodeFrom(st, ListsAccess(::fgetxattr(fd, "system.posix_acl_access", nullptr, 0)), node);
}

bool IsTerminalLine(dev_t device, const std::string& procRoot) {
    std::istringstream drivers(ReadProcFile(procRoot + "/tty/drivers"));
    std::string line;
    // "usbserial  /dev/ttyUSB  188 0-511 serial": the name and node have no
    // blanks; the minors are one number or a range.
    while (std::getline(drivers, line)) {
        std::istringstream fields(line);
        std::string name, node, minors, type;
        unsigned long majorNumber = 0;
        if (!(fields >> name >> node >> majorNumber >> minors >> type)) continue;
        if (type.rfind("system", 0) == 0 || type == "pty:master" || majorNumber != major(device)) continue;
        unsigned long first = 0, last = 0;
        const int n = std::sscanf(minors.c_str(), "%lu-%lu", &first, &last);
        if (n < 1) continue;
        if (n == 1) last = first;
        if (minor(device) >= first && minor(device) <= last) return true;
    }
    return false;
}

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

DeviceHolderScan ScanDeviceHolders(const DeviceNode& node, pid_t self, const std::string& procRoot) {
    DeviceHolderScan out;
    std::unique_ptr<DIR, CloseDir> d(opendir(procRoot.c_str()));
    if (!d) {
        out.othersInvisible = true;
        return out;
    }
    const bool pty = major(node.device) == kPtySlaveMajor;
    std::vector<pid_t> farEnds;
    while (const dirent* e = readdir(d.get())) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
        const std::string pidDir = procRoot + "/" + e->d_name;
        const Scan scan = ScanProcess(pidDir, node.device, pty);
        if (scan.master)
            farEnds.push_back(static_cast<pid_t>(pid));
        else if (scan.device)
            out.holders.push_back(static_cast<pid_t>(pid));
        else if (scan.denied && !HoldsNothing(pidDir) && CredentialsMayOpen(ReadProcFile(pidDir + "/status"), node))
            out.hidden.push_back(static_cast<pid_t>(pid));
    }
    // A holder below the far end belongs to the line: a few generations
    // (socat, the shell it runs, the program that runs) are enough.
    if (!farEnds.empty()) {
        auto belowFarEnd = [&](pid_t pid) {
            for (int up = 0; up < 8 && pid > 1; ++up) {
                pid = ParentOf(procRoot, pid);
                if (std::find(farEnds.begin(), farEnds.end(), pid) != farEnds.end()) return true;
            }
            return false;
        };
        out.holders.erase(std::remove_if(out.holders.begin(), out.holders.end(), belowFarEnd), out.holders.end());
    }
    out.othersInvisible = ::geteuid() != 0 && ProcHidesOthers(procRoot);
    return out;
}

std::vector<pid_t> DeviceHolders(dev_t device, pid_t self, const std::string& procRoot) {
    DeviceNode node;
    node.device = device;
    return ScanDeviceHolders(node, self, procRoot).holders;
}

}  // namespace vex

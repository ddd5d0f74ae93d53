/*
 * Works out which process holds a port by asking two sources in turn, the lock files first and the
 * kernel's lock table only when they give no pid. The pid found is then looked up for a command
 * name to go in the text. Nothing is kept between calls, and a file that cannot be opened reads as
 * empty text, so a failed lookup simply yields no answer.
 */
#include "platform/port_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/serial_device_names.h"
#include "platform/uucp_lock.h"

namespace vex {

namespace {

// At most this much of a small file; a lock or a comm file is a line.
std::string ReadSmallFile(const std::string& path, int extraFlags = 0) {
    // O_NONBLOCK keeps a FIFO under this name from blocking the open until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0) return {};
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}


}  // namespace

std::optional<pid_t> LockFilePid(const std::string& lockDir, const std::string& devicePath) {
    if (lockDir.empty()) return std::nullopt;
    // Any name the port stands under: the holder may have used an alias.
    for (const std::string& name : PortLockNames(devicePath).checked) {
        // With O_NOFOLLOW a symbolic link under this name fails to open and reads as empty.
        const std::optional<pid_t> pid = DecimalPid(ReadSmallFile(lockDir + "/" + name, O_NOFOLLOW));
        if (pid && *pid > 0) return pid;
    }
    return std::nullopt;
}

std::optional<pid_t> FlockHolderPid(const std::string& devicePath, const std::string& locksFile) {
    struct stat st;
    if (::stat(devicePath.c_str(), &st) != 0) return std::nullopt;
    char want[64];
    // Must match the kernel's text exactly: device numbers in hex, inode in decimal. Major 0,
    // minor 5, inode 93 give "00:05:93". st_dev is the filesystem holding the node, not the port's
    // own number.
    std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream in(locksFile);
    std::string line;
    // "1: FLOCK  ADVISORY  WRITE 4711 00:05:93 0 EOF"; a waiter's line has "->".
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, where;
        if (!(fields >> id >> kind)) continue;
        if (kind == "->" || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> where)) continue;
        if (where == want) {
            const std::optional<pid_t> holder = DecimalPid(pid);
            // The first matching line settles it, even when its pid is not positive.
            return holder && *holder > 0 ? holder : std::nullopt;
        }
    }
    return std::nullopt;
}

std::string ProcessCommand(pid_t pid, const std::string& procDir) {
    std::string comm = ReadSmallFile(procDir + "/" + std::to_string(pid) + "/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == ' ')) comm.pop_back();
    return comm;
}

std::string DescribePortHolder(const std::string& lockDir, const std::string& devicePath) {
    std::optional<pid_t> pid = LockFilePid(lockDir, devicePath);
    if (!pid) pid = FlockHolderPid(devicePath);
    if (!pid) return {};
    std::string text = "pid " + std::to_string(*pid);
    const std::string command = ProcessCommand(*pid);
    if (!command.empty()) text += " (" + command + ")";
    return text;
}

}  // namespace vex

/*
 * Gathers pids from a lock file, the kernel's lock list and a scan of open devices, and turns them
 * into a phrase for a message. DescribePortHolder asks the three sources in that order, drops
 * repeats and passes the list to HoldersText, which looks up each command through ProcessCommand.
 * A source that cannot be read yields nothing rather than an error, so the others still count.
 */
#include "platform/port_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/device_holders.h"
#include "platform/serial_device_names.h"
#include "platform/uucp_lock.h"

namespace vex {

namespace {

// At most this much of a small file; a lock or a comm file is a line.
std::string ReadSmallFile(const std::string& path, int extraFlags = 0) {
    // O_NONBLOCK keeps the open from hanging should the path be a FIFO with no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0) return {};
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// One argument as it can be read back: bare, or in single quotes when it
// holds a blank or a quote (a quote inside as '\'').
std::string ShownArgument(const std::string& arg) {
    // An empty argument is quoted too, as '', or it would vanish between the blanks.
    if (!arg.empty() && arg.find_first_of(" \t'\"") == std::string::npos) return arg;
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::optional<pid_t> LockFilePid(const std::string& lockDir, const std::string& devicePath) {
    if (lockDir.empty()) return std::nullopt;
    // Any name the port stands under: the holder may have used an alias.
    for (const std::string& name : PortLockNames(devicePath).checked) {
        // With O_NOFOLLOW a symbolic link in the lock's place fails to open, reads as empty text
        // and the next name is tried.
        const std::optional<pid_t> pid = DecimalPid(ReadSmallFile(lockDir + "/" + name, O_NOFOLLOW));
        if (pid && *pid > 0) return pid;
    }
    return std::nullopt;
}

std::optional<pid_t> FlockHolderPid(const std::string& devicePath, const std::string& locksFile) {
    struct stat st;
    if (::stat(devicePath.c_str(), &st) != 0) return std::nullopt;
    char want[64];
    // The list names a file by its filesystem's device in hex and its inode in decimal, hence
    // st_dev and not st_rdev: major 0, minor 5, inode 93 gives "00:05:93".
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
            // The first matching line settles it: a pid that is zero or unreadable gives none, and
            // later lines are not tried.
            return holder && *holder > 0 ? holder : std::nullopt;
        }
    }
    return std::nullopt;
}

std::string ProcessCommand(pid_t pid, const std::string& procDir) {
    const std::string dir = procDir + "/" + std::to_string(pid);
    std::string command;
    // Enough for the start of any command line: the rest would be cut.
    const int fd = ::open((dir + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[4 * kCommandChars];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        std::string arg;
        // Each argument ends in a NUL, so "minicom\0-o\0" becomes "minicom -o". A failed read
        // leaves n at -1, the loop is skipped and the command name is used instead.
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\0') {
                arg += buf[i];
                continue;
            }
            command += (command.empty() ? "" : " ") + ShownArgument(arg);
            arg.clear();
        }
        // The last argument has no NUL when the buffer cut it off.
        if (!arg.empty()) command += (command.empty() ? "" : " ") + ShownArgument(arg);
    }
    // Kernel threads and zombies have an empty command line but still a name.
    if (command.empty()) {
        command = ReadSmallFile(dir + "/comm");
        while (!command.empty() && (command.back() == '\n' || command.back() == ' ')) command.pop_back();
    }
    // The dots count towards the limit: 57 characters and "..." make 60.
    if (command.size() > kCommandChars) command = command.substr(0, kCommandChars - 3) + "...";
    return command;
}

std::string HoldersText(const std::vector<pid_t>& pids, const std::string& procDir) {
    std::string text;
    const size_t shown = std::min(pids.size(), kShownHolders);
    for (size_t i = 0; i < shown; ++i) {
        // "and" goes before the last pid only when all are shown; otherwise it is kept for the
        // count. Three pids read "pid 1, pid 2 and pid 3", five read "pid 1, pid 2, pid 3 and 2
        // more".
        if (i > 0) text += (i + 1 == shown && shown == pids.size()) ? " and " : ", ";
        text += "pid " + std::to_string(pids[i]);
        const std::string command = ProcessCommand(pids[i], procDir);
        if (!command.empty()) text += " (" + command + ")";
    }
    if (pids.size() > shown) text += " and " + std::to_string(pids.size() - shown) + " more";
    return text;
}

std::string DescribePortHolder(const std::string& lockDir, const std::string& devicePath) {
    std::vector<pid_t> pids;
    auto add = [&pids](pid_t pid) {
        // One process often turns up in several sources; the first mention keeps its place.
        if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
    };
    if (const std::optional<pid_t> pid = LockFilePid(lockDir, devicePath)) add(*pid);
    if (const std::optional<pid_t> pid = FlockHolderPid(devicePath)) add(*pid);
    DeviceNode node;
    DeviceHolderScan scan;
    if (ReadDeviceNode(devicePath, node)) scan = ScanDeviceHolders(node, ::getpid());
    for (pid_t pid : scan.holders) add(pid);
    // Processes that could not be inspected matter only when no pid was found.
    if (!pids.empty()) return HoldersText(pids);
    if (!scan.hidden.empty())
        return "one of " + Plural(scan.hidden.size(), "process", "processes") +
               " of other users, which we may not inspect";
    if (scan.othersInvisible) return "a process of another user, which /proc hides from us";
    return {};
}

std::string UncheckedText(const DeviceHolderScan& scan) {
    // The verb is part of both forms so that it agrees with the count: "1 process of another user
    // was not checked".
    if (!scan.hidden.empty())
        return Plural(scan.hidden.size(), "process of another user was", "processes of other users were") +
               " not checked (their open files are not ours to read)";
    if (scan.othersInvisible) return "the processes of other users were not checked (/proc hides them from us)";
    return {};
}

}  // namespace vex

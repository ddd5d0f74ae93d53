// Which processes have a device open, found by its device number in
// /proc/PID/fd whatever name they opened it by: a link in a home folder, a
// by-id name, the real node. Read when a port opens (before the device is
// touched and again once it is ours) and when a busy port's holder is
// named, so its cost, a look at every open file of the processes asked
// about, stays off the receive path.
//
// An ordinary user may not read the open files of another user's
// processes. Those are not guessed at either way: a scan says which it
// could not read, so a caller can say the port was not fully checked
// rather than call it free.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vex {

// Where the kernel shows its processes; a parameter for tests.
inline constexpr char kProcRoot[] = "/proc";

// Whether process pid runs: it exists, ours or another user's, and is not
// a zombie, which has let go of everything it held though its parent has
// not yet collected it (a killed program whose parent does not reap).
bool ProcessRuns(pid_t pid, const std::string& procRoot = kProcRoot);

// Whether process pid has the character device `device` open, by any name.
// False when its open files cannot be read (gone, or another user's while
// we are an ordinary user): we cannot tell, so we do not guess.
bool HasDeviceOpen(pid_t pid, dev_t device, const std::string& procRoot = kProcRoot);

// Whether process pid holds the device as a competitor would: it has it open
// and is not the far end of the device's own pseudo-terminal pair.
bool HoldsDevice(pid_t pid, dev_t device, const std::string& procRoot = kProcRoot);

// What a scan needs of the device node: its number, and who may open it.
struct DeviceNode {
    dev_t device = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool accessList = false;  // an ACL grants more than the mode shows
};

// The node at path, or behind an open descriptor; false for anything but a
// character device.
bool ReadDeviceNode(const std::string& path, DeviceNode& node);
bool ReadDeviceNode(int fd, DeviceNode& node);

// Whether a device number is a terminal line that a program can hold: in
// the range of a serial, console or pseudo-terminal slave driver in
// /proc/tty/drivers, not one of the "system" nodes (/dev/tty, /dev/ptmx)
// that stand for another line or make a new one. False when the list cannot
// be read.
bool IsTerminalLine(dev_t device, const std::string& procRoot = kProcRoot);

// Whether the credentials in a process's status text (/proc/PID/status: its
// file-system uid and gid, groups, effective capabilities) let it open the
// node for reading or writing; true when they cannot be read.
bool CredentialsMayOpen(const std::string& statusText, const DeviceNode& node);

// What one look through every process found about a device.
struct DeviceHolderScan {
    std::vector<pid_t> holders;    // have it open, the line's own far end not counted
    std::vector<pid_t> hidden;     // running, not ours to read, and allowed by the node to open it
    bool othersInvisible = false;  // /proc shows us no process of another user at all (hidepid)
    bool Unknown() const { return !hidden.empty() || othersInvisible; }
};

// Every process other than self that holds the device node. The far end of
// a pseudo-terminal, a process that holds its master as well (socat keeps
// both sides of the pair it made), is the line itself and not counted, nor
// is a descendant of it that inherited the slave (the program socat runs
// behind the line, and what that program starts). A
// process is hidden when its open files cannot be read (another user's, and
// we are not privileged) and its credentials let it open the node: the
// override capabilities, the owner, the group, or anyone by the mode bits
// (everyone when the node has an access list). Kernel threads and zombies
// hold nothing and are neither.
DeviceHolderScan ScanDeviceHolders(const DeviceNode& node, pid_t self, const std::string& procRoot = kProcRoot);

// The holders alone, by device number (hidden processes not looked for).
std::vector<pid_t> DeviceHolders(dev_t device, pid_t self, const std::string& procRoot = kProcRoot);

}  // namespace vex

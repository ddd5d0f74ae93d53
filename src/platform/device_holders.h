// Which processes have a device open, found by its device number in
// /proc/PID/fd whatever name they opened it by: a link in a home folder, a
// by-id name, the real node. Read only when a port opens (GUI thread), so
// its cost, a look at every open file of the processes asked about, stays
// off the receive path.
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

// The processes other than self that have the device open. The far end of a
// pseudo-terminal, a process that holds its master as well (socat keeps both
// sides of the pair it made), is the line itself and not counted.
std::vector<pid_t> DeviceHolders(dev_t device, pid_t self, const std::string& procRoot = kProcRoot);

}  // namespace vex

// Who holds a serial port that would not open: the pid in its lock file, or
// the process that has it locked with flock (from /proc/locks), and that
// process's command name from /proc. Read only, for a message; a port's lock
// itself is uucp_lock's business.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace vex {

// The pid written in the lock file for the device in lockDir (decimal text,
// as serial tools write it); none when there is no such file or it names
// no pid.
std::optional<pid_t> LockFilePid(const std::string& lockDir, const std::string& devicePath);

// The pid holding an flock on the device, as /proc/locks (or the file given)
// lists it; none when nobody does.
std::optional<pid_t> FlockHolderPid(const std::string& devicePath, const std::string& locksFile = "/proc/locks");

// The command name of a process (/proc/<pid>/comm), empty when it cannot be read.
std::string ProcessCommand(pid_t pid, const std::string& procDir = "/proc");

// "pid 1234 (minicom)", or "pid 1234" when its command cannot be read;
// empty when neither the lock file nor /proc names a holder.
std::string DescribePortHolder(const std::string& lockDir, const std::string& devicePath);

}  // namespace vex

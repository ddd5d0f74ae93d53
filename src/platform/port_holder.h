// Who holds a serial port that would not open: the pid in its lock file,
// the process that has it locked with flock (from /proc/locks), and every
// process that has the device open (device_holders), each with its command
// line from /proc. Read only, for a message; a port's lock itself is
// uucp_lock's business.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/device_holders.h"

namespace vex {

// The pid written in the lock file for the device in lockDir (decimal text,
// as serial tools write it); none when there is no such file or it names
// no pid.
std::optional<pid_t> LockFilePid(const std::string& lockDir, const std::string& devicePath);

// The pid holding an flock on the device, as /proc/locks (or the file given)
// lists it; none when nobody does.
std::optional<pid_t> FlockHolderPid(const std::string& devicePath, const std::string& locksFile = "/proc/locks");

// The command line of a process (/proc/<pid>/cmdline), its arguments
// between blanks and one that holds a blank or a quote in single quotes, cut
// to about kCommandChars; its command name (/proc/<pid>/comm) when it has no
// command line; empty when neither can be read. Not escaped: the message that
// shows it escapes it as it does a path.
inline constexpr size_t kCommandChars = 60;
std::string ProcessCommand(pid_t pid, const std::string& procDir = "/proc");

// "pid 1234 (minicom -o -D /dev/ttyUSB0)", or "pid 1234" when its command
// cannot be read; several joined with "and", the first kShownHolders of them
// and how many more.
inline constexpr size_t kShownHolders = 3;
std::string HoldersText(const std::vector<pid_t>& pids, const std::string& procDir = "/proc");

// Who holds the port: the lock file's pid, the flock holder's, then every
// other process that has the device open, each once. When none is found but
// there are processes we may not inspect, says so ("one of 23 processes of
// other users, which we may not inspect"); empty when nothing tells.
std::string DescribePortHolder(const std::string& lockDir, const std::string& devicePath);

// The processes a scan could not read, as a phrase for a note ("23 processes
// of other users were not checked (their open files are not ours to read)"),
// empty when it read them all.
std::string UncheckedText(const DeviceHolderScan& scan);

}  // namespace vex

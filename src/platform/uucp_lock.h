// The lock file that serial tools agree on (minicom, cu, the UUCP family):
// LCK..<device> in the system's lock directory, holding the owner's pid as
// ten characters, right-aligned, and a newline. A port whose lock names a
// live process is in use, whatever the other tool does about flock or
// exclusive mode; one whose lock names no live process is free and its lock
// stale.
//
// Made by the serial device when a port opens and released when it closes:
// the GUI thread, or the port-loss watcher thread for a close. One UucpLock
// belongs to one open port; it is not shared between threads.
//
// The lock directory is writable by everyone (sticky), so nothing here
// follows a link: the directory is opened without following one and kept
// open, files are made with O_EXCL and read with O_NOFOLLOW, and only a
// plain file or a link itself is ever removed.
#pragma once

#include <string>
#include <sys/types.h>

namespace vex {

// The first of /run/lock and /var/lock that is a directory of its own (not a
// link) and writable by us; empty when neither is.
std::string SystemLockDirectory();

// The lock file's name for a device, links already resolved: the name below
// /dev with each further '/' as '_' ("LCK..ttyUSB0", "LCK..pts_3"), as
// minicom writes it; for a device outside /dev, its base name.
std::string UucpLockName(const std::string& realDevicePath);

class UucpLock {
public:
    enum class Result {
        Taken,     // the lock is ours until Release
        InUse,     // a live process holds the port
        NotTaken,  // no usable lock directory, or a lock we may not replace: go on without
    };

    UucpLock() = default;
    ~UucpLock() { Release(); }
    UucpLock(UucpLock&& other) noexcept;
    UucpLock& operator=(UucpLock&& other) noexcept;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Takes the lock for the device (links in its path resolved first) in
    // lockDir as process pid; an empty lockDir takes nothing. A stale lock is
    // removed on the way.
    Result Take(const std::string& lockDir, const std::string& devicePath, pid_t pid);

    // Removes our lock file, if it still names us. Safe to call again.
    void Release();

    bool Held() const { return !name_.empty(); }

private:
    std::string dir_;
    std::string name_;
    pid_t pid_ = 0;
};

}  // namespace vex

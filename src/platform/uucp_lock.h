// The lock file that serial tools agree on (minicom, cu, the UUCP family):
// LCK..<device> in the system's lock directory, holding the owner's pid as
// ten characters, right-aligned, and a newline. A port whose lock names a
// live process is in use, whatever the other tool does about flock or
// exclusive mode; one whose lock names no live process is free and its lock
// stale.
//
// A port has as many names as links lead to it, and each tool names the lock
// after the path it was given; so the lock is made under every name the port
// is known by here, and a live lock under any of them keeps the port. A
// holder whose lock has a name we could not guess is found by what it has
// open: a live lock's owner with this very device open holds it too.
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

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/serial_device_names.h"

namespace vex {

// The first of /run/lock and /var/lock that is a directory of its own (not a
// link) and writable by us; empty when neither is.
std::string SystemLockDirectory();

// The lock file's name for a path, as minicom makes it from the path it was
// given: the name below /dev (devRoot) with each further '/' as '_'
// ("LCK..ttyUSB0", "LCK..pts_3", "LCK..serial_by-id_usb-X-if00"); for a
// path outside it, its base name ("LCK..board" for ~/board).
std::string UucpLockName(const std::string& path, const std::string& devRoot = kDevRoot);

// The pid a lock file's text stands for: decimal, blanks around it allowed;
// none for anything else.
std::optional<pid_t> DecimalPid(const std::string& text);

// The lock files a port stands under.
struct LockNames {
    std::vector<std::string> held;     // made while it is open: the real device's name, then each alias's
    std::vector<std::string> checked;  // honoured when present: the held ones and the bare base name ("LCK..3")
};

// The names for the device at devicePath and every alias of it
// (DeviceAliases), each once; a name too long to be a file is left out.
LockNames PortLockNames(const std::string& devicePath, const std::string& devRoot = kDevRoot);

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

    // Takes the lock under every held name in lockDir as process pid; an
    // empty lockDir takes nothing. A live lock under any checked name means
    // in use, as does a live lock of another process under any other name
    // when that process has `device` (a device number; 0: not looked for)
    // open. Stale locks under the checked names are removed on the way; a
    // name taken by something that is no lock (a directory) is left alone
    // and not made. When one name turns out live at the last moment, the
    // names already made are removed again.
    Result Take(const std::string& lockDir, const LockNames& names, pid_t pid, dev_t device);

    // The same for the device at devicePath and its aliases.
    Result Take(const std::string& lockDir, const std::string& devicePath, pid_t pid);

    // Removes our lock files, each only if it still names us. Safe to call
    // again.
    void Release();

    bool Held() const { return !names_.empty(); }
    // The names made, in the order of LockNames::held.
    const std::vector<std::string>& HeldNames() const { return names_; }

private:
    std::string dir_;
    std::vector<std::string> names_;
    pid_t pid_ = 0;
};

}  // namespace vex

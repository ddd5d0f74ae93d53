// Names of serial devices in the file system: the real device behind a link
// such as /dev/serial/by-id/..., the stable by-id name of a device, the other
// names that lead to it, and whether a name stands for anything right now.
// Plain file-system look-ups with no state; called on the GUI thread (opening
// a port, the reconnect).
#pragma once

#include <string>
#include <vector>

namespace vex {

// Where udev keeps one link per serial adapter, named after its maker, model
// and serial number, so the name stays while the tty number may change.
inline constexpr char kSerialByIdDir[] = "/dev/serial/by-id";
// The device folder; a parameter where a test builds a tree of its own.
inline constexpr char kDevRoot[] = "/dev";

// The path with every link resolved; the path itself when it cannot be
// resolved (it does not exist, or a link in it dangles).
std::string RealDevicePath(const std::string& path);

// The entry of byIdDir whose link leads to realPath, as byIdDir/name; empty
// when there is none (no udev, a pseudo-terminal, a built-in port).
std::string FindByIdName(const std::string& realPath, const std::string& byIdDir = kSerialByIdDir);

// Every other name that stands for the device at givenPath: givenPath itself
// when it is not the real path, then each link in devRoot/serial/by-id,
// devRoot/serial/by-path and devRoot itself that resolves to the same
// device. Never the real path, no name twice. Links into /proc (stdin, fd)
// are not names of a device but of whatever a process has open, and are
// left out.
std::vector<std::string> DeviceAliases(const std::string& givenPath, const std::string& devRoot = kDevRoot);

// True when the path, links followed, names something now.
bool PathExists(const std::string& path);

}  // namespace vex

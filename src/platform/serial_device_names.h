// Names of serial devices in the file system: the real device behind a link
// such as /dev/serial/by-id/..., the stable by-id name of a device, and
// whether a name stands for anything right now. Plain file-system look-ups
// with no state; called on the GUI thread (opening a port, the reconnect).
#pragma once

#include <string>

namespace vex {

// Where udev keeps one link per serial adapter, named after its maker, model
// and serial number, so the name stays while the tty number may change.
inline constexpr char kSerialByIdDir[] = "/dev/serial/by-id";

// The path with every link resolved; the path itself when it cannot be
// resolved (it does not exist, or a link in it dangles).
std::string RealDevicePath(const std::string& path);

// The entry of byIdDir whose link leads to realPath, as byIdDir/name; empty
// when there is none (no udev, a pseudo-terminal, a built-in port).
std::string FindByIdName(const std::string& realPath, const std::string& byIdDir = kSerialByIdDir);

// True when the path, links followed, names something now.
bool PathExists(const std::string& path);

}  // namespace vex

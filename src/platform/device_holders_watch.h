// Who opens a port after we have it. The exclusive mode keeps out every
// ordinary user, and picocom, tio and minicom check our locks; but root's
// screen, cat or minicom -o pass all three, and then the two programs split
// the board's bytes. Nothing can refuse them, so they are told: an inotify
// watch sees every open of the device node, and a look through /proc a
// moment later (a tool refused by our lock has let go by then) finds who
// still has it. One per open port, made and asked by its serial device; a
// look costs one read of the watch while nobody opens the port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_holders.h"

namespace vex {

class DeviceHoldersWatch {
public:
    // How long after an open is seen its opener must still hold the device
    // to be told: a refused tool closes at once.
    static constexpr uint32_t kSettleMs = 300;

    DeviceHoldersWatch() = default;
    ~DeviceHoldersWatch();
    DeviceHoldersWatch(DeviceHoldersWatch&& other) noexcept;
    DeviceHoldersWatch& operator=(DeviceHoldersWatch&& other) noexcept;
    DeviceHoldersWatch(const DeviceHoldersWatch&) = delete;
    DeviceHoldersWatch& operator=(const DeviceHoldersWatch&) = delete;

    // Watches the node at path (its target, when a link) for opens by
    // anyone but self; false, and nothing watched, when inotify refuses.
    bool Start(const std::string& path, const DeviceNode& node, pid_t self, const std::string& procRoot = kProcRoot);

    // The processes that opened the device and held it kSettleMs after the
    // last open seen, each told once; nowMs on the caller's millisecond
    // tick. Empty at once while no open was seen.
    std::vector<pid_t> NewHolders(uint32_t nowMs);

private:
    int fd_ = -1;
    DeviceNode node_;
    pid_t self_ = 0;
    std::string procRoot_;
    bool pending_ = false;
    uint32_t seenAt_ = 0;
    std::vector<pid_t> told_;
};

}  // namespace vex

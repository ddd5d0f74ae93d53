/*
 * Finds processes that newly hold a device by pairing an inotify watch with scans for its holders.
 * Start adds the watch and takes the present holders as the baseline. NewHolders, polled by the
 * caller, scans again once opens have settled, returns pids absent from the baseline and replaces
 * it.
 */
#include "platform/device_holders_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace vex {

DeviceHoldersWatch::~DeviceHoldersWatch() {
    if (fd_ >= 0) ::close(fd_);
}

// The member defaults set fd_ to -1 first, so the assignment finds no descriptor to close.
DeviceHoldersWatch::DeviceHoldersWatch(DeviceHoldersWatch&& other) noexcept { *this = std::move(other); }

DeviceHoldersWatch& DeviceHoldersWatch::operator=(DeviceHoldersWatch&& other) noexcept {
    if (this == &other) return *this;
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    node_ = other.node_;
    self_ = other.self_;
    procRoot_ = std::move(other.procRoot_);
    pending_ = other.pending_;
    seenAt_ = other.seenAt_;
    told_ = std::move(other.told_);
    return *this;
}

bool DeviceHoldersWatch::Start(const std::string& path, const DeviceNode& node, pid_t self,
                               const std::string& procRoot) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    if (::inotify_add_watch(fd, path.c_str(), IN_OPEN) < 0) {
        ::close(fd);
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    node_ = node;
    self_ = self;
    procRoot_ = procRoot;
    pending_ = false;
    // Whoever holds it now was there when the port opened (the line's far
    // end is not counted): only newcomers are news.
    told_ = ScanDeviceHolders(node_, self_, procRoot_).holders;
    return true;
}

std::vector<pid_t> DeviceHoldersWatch::NewHolders(uint32_t nowMs) {
    if (fd_ < 0) return {};
    alignas(inotify_event) char events[1024];
    // The descriptor is non-blocking, so an empty queue ends the loop; each batch restarts the
    // settle time.
    while (::read(fd_, events, sizeof events) > 0) {
        pending_ = true;
        seenAt_ = nowMs;
    }
    // Unsigned subtraction survives tick wraparound: from 0xFFFFFFF0 to 0x130 is 320 ms, past the
    // 300 needed.
    if (!pending_ || nowMs - seenAt_ < kSettleMs) return {};
    pending_ = false;
    const std::vector<pid_t> holders = ScanDeviceHolders(node_, self_, procRoot_).holders;
    std::vector<pid_t> fresh;
    for (pid_t pid : holders)
        if (std::find(told_.begin(), told_.end(), pid) == told_.end()) fresh.push_back(pid);
    // One that left and comes back later is news again.
    told_ = holders;
    return fresh;
}

}  // namespace vex

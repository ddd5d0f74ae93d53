// Word from the system that a device was added or removed, which is when an
// open port may have lost its adapter. The window starts it once; the
// notifier calls back on the GUI thread for every add or remove. Where the
// system gives no such word (no permission, no udev) it stays silent.
#pragma once

#include <functional>

namespace vex {

class DeviceNotifier {
public:
    virtual ~DeviceNotifier() = default;
    // False when notifications cannot be had; the program runs on without.
    virtual bool Start(std::function<void()> onDeviceChange) = 0;
};

class NoDeviceNotifier final : public DeviceNotifier {
public:
    bool Start(std::function<void()>) override { return false; }
};

}  // namespace vex

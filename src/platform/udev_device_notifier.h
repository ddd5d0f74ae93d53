// Device add and remove notices from udev, or from the kernel's own uevents
// where udevd does not run, delivered on the thread that calls Start (the
// GUI thread) through a QSocketNotifier on the monitor's socket. Adds and
// removes count, other actions do not.
//
// Bounded cost whatever comes: after each wake-up the socket is left alone
// for kQuietMs; a wake-up reads at most kParsePerWake events, and drops the
// rest of a longer queue unread (counting it as a change, since it may hold
// one); the socket's buffer is small, so in a storm the kernel drops the
// excess before we see it. A storm of thousands a second thus costs ten
// short wake-ups a second and leads to at most ten calls.
//
// Where no monitor can be had (built without libudev, no permission, no
// netlink, no Qt event loop) Start returns false and nothing is called.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seams/device_notifier.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace vex {

class UdevDeviceNotifier final : public DeviceNotifier {
public:
    static constexpr int kQuietMs = 100;
    static constexpr int kParsePerWake = 2;
    static constexpr int kReceiveBufferBytes = 8 * 1024;

    enum class Source {
        Automatic,  // udev's events where udevd runs, else the kernel's
        Udev,       // after udev's rules: device nodes and links are in place
        Kernel,     // straight from the kernel, before udev has acted
    };

    // subsystems: only devices of these count; empty: every device.
    explicit UdevDeviceNotifier(Source source = Source::Automatic,
                                std::vector<std::string> subsystems = {"tty", "usb", "usb-serial"});
    ~UdevDeviceNotifier() override;
    UdevDeviceNotifier(const UdevDeviceNotifier&) = delete;
    UdevDeviceNotifier& operator=(const UdevDeviceNotifier&) = delete;

    bool Start(std::function<void()> onDeviceChange) override;

private:
    void Stop();
    void OnReadable();
    bool DropQueued();

    Source source_;
    std::vector<std::string> subsystems_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> readable_;
    QTimer quiet_;
    std::function<void()> onDeviceChange_;
};

}  // namespace vex

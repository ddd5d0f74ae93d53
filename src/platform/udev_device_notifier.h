// Device add and remove notices from udev, or from the kernel's own uevents
// where udevd does not run, delivered on the thread that calls Start (the
// GUI thread) through a QSocketNotifier on the monitor's socket. Only adds
// and removes count; a burst is coalesced: after a notice the socket is
// left alone for kQuietMs, so a storm of thousands a second costs a few
// wake-ups a second and leads to a few calls, not thousands.
//
// Where no monitor can be had (built without libudev, no permission, no
// netlink, no Qt event loop) Start returns false and nothing is called.
#pragma once

#include <QObject>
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
    // At most this many events are taken per wake-up; the rest wait or are
    // dropped by the kernel, and any of them would only say "a change".
    static constexpr int kMaxEventsPerWake = 64;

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

    Source source_;
    std::vector<std::string> subsystems_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> readable_;
    QTimer quiet_;
    std::function<void()> onDeviceChange_;
};

}  // namespace vex

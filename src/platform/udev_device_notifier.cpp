#include "platform/udev_device_notifier.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#if VEXLUME_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace vex {

UdevDeviceNotifier::UdevDeviceNotifier(Source source, std::vector<std::string> subsystems)
    : source_(source), subsystems_(std::move(subsystems)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    QObject::connect(&quiet_, &QTimer::timeout, [this] {
        if (readable_) readable_->setEnabled(true);
    });
}

UdevDeviceNotifier::~UdevDeviceNotifier() { Stop(); }

void UdevDeviceNotifier::Stop() {
    quiet_.stop();
    readable_.reset();
#if VEXLUME_HAVE_LIBUDEV
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
#endif
    monitor_ = nullptr;
    udev_ = nullptr;
}

#if VEXLUME_HAVE_LIBUDEV

bool UdevDeviceNotifier::Start(std::function<void()> onDeviceChange) {
    Stop();
    // The socket notifier needs the caller's event loop to deliver.
    if (!QCoreApplication::instance()) return false;
    Source source = source_;
    if (source == Source::Automatic) source = ::access("/run/udev/control", F_OK) == 0 ? Source::Udev : Source::Kernel;
    udev_ = udev_new();
    if (!udev_) return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, source == Source::Udev ? "udev" : "kernel");
    bool ok = monitor_ != nullptr;
    for (const std::string& s : subsystems_)
        ok = ok && udev_monitor_filter_add_match_subsystem_devtype(monitor_, s.c_str(), nullptr) >= 0;
    ok = ok && udev_monitor_enable_receiving(monitor_) >= 0;
    // Small on purpose: in a storm the excess is the kernel's to drop.
    if (ok) udev_monitor_set_receive_buffer_size(monitor_, kReceiveBufferBytes);
    const int fd = ok ? udev_monitor_get_fd(monitor_) : -1;
    if (fd < 0) {
        Stop();
        return false;
    }
    onDeviceChange_ = std::move(onDeviceChange);
    readable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
    return true;
}

void UdevDeviceNotifier::OnReadable() {
    bool changed = false;
    int parsed = 0;
    for (; parsed < kParsePerWake; ++parsed) {
        errno = 0;
        udev_device* dev = udev_monitor_receive_device(monitor_);
        if (!dev) {
            // ENOBUFS: the kernel dropped events for us, adds and removes
            // perhaps among them.
            if (errno != ENOBUFS) break;
            changed = true;
            continue;
        }
        const char* action = udev_device_get_action(dev);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) changed = true;
        udev_device_unref(dev);
    }
    if (parsed == kParsePerWake && DropQueued()) changed = true;
    readable_->setEnabled(false);
    quiet_.start();
    if (changed && onDeviceChange_) onDeviceChange_();
}

// Empties the socket without parsing; true when anything was there.
bool UdevDeviceNotifier::DropQueued() {
    const int fd = udev_monitor_get_fd(monitor_);
    bool any = false;
    char scrap[64];
    // Bounded: the small buffer holds far fewer, and a sender faster than
    // this loop must not keep the GUI thread here.
    for (int i = 0; i < 1024; ++i) {
        const ssize_t n = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && errno != ENOBUFS) break;
        any = true;
    }
    return any;
}

#else

bool UdevDeviceNotifier::Start(std::function<void()>) { return false; }
void UdevDeviceNotifier::OnReadable() {}
bool UdevDeviceNotifier::DropQueued() { return false; }

#endif

}  // namespace vex

// The device notifier against the kernel's real notices. Tap network
// devices come and go in a network namespace of the test's own, whose
// notices reach only sockets made inside it, so nothing of the machine's
// devices is touched. Skips where that cannot be had (not root, no tun).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "gui_app.h"
#include "platform/udev_device_notifier.h"

namespace vex::test {
namespace {

class PrivateNetns {
public:
    PrivateNetns() {
        original_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (original_ < 0 || unshare(CLONE_NEWNET) != 0) return;
        own_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (setns(original_, CLONE_NEWNET) != 0) std::abort();  // the rest of the tests need ours
    }
    ~PrivateNetns() {
        if (own_ >= 0) close(own_);
        if (original_ >= 0) close(original_);
    }
    bool Usable() const { return own_ >= 0; }
    // Runs f with this thread in the private namespace.
    void Inside(const std::function<void()>& f) {
        if (setns(own_, CLONE_NEWNET) != 0) return;
        f();
        if (setns(original_, CLONE_NEWNET) != 0) std::abort();
    }

private:
    int original_ = -1;
    int own_ = -1;
};

// A tap device that lives as long as the returned descriptor, or, kept,
// until its namespace goes (which the kernel clears in one sweep; the
// descriptor is then closed at once).
int MakeTap(const std::string& name, bool keep = false) {
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    ifreq ifr{};
    ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) != 0 || (keep && ioctl(fd, TUNSETPERSIST, 1) != 0)) {
        close(fd);
        return -1;
    }
    if (keep) {
        close(fd);
        return 0;
    }
    return fd;
}

void ProcessEventsFor(
    int ms, const std::function<bool()>& done = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// An add and a remove each reach the callback, on the thread that started
// the notifier, and devices outside the filter do not; a storm of hundreds
// gives a few calls, one per quiet period at most.
TEST(UdevDeviceNotifier, KernelNoticesArriveCoalescedOnTheStartingThread) {
    EnsureGuiApp();
    PrivateNetns ns;
    if (!ns.Usable()) GTEST_SKIP() << "no private network namespace (not root?)";
    UdevDeviceNotifier notifier(UdevDeviceNotifier::Source::Kernel, {"net"});
    UdevDeviceNotifier unrelated(UdevDeviceNotifier::Source::Kernel, {"tty"});
    int calls = 0, unrelatedCalls = 0;
    std::thread::id calledOn;
    bool started = false;
    ns.Inside([&] {
        started = notifier.Start([&] {
            ++calls;
            calledOn = std::this_thread::get_id();
        });
        started = unrelated.Start([&] { ++unrelatedCalls; }) && started;
    });
    if (!started) GTEST_SKIP() << "no device monitor (built without libudev?)";

    int tap = -1;
    ns.Inside([&] { tap = MakeTap("vxtest0"); });
    if (tap < 0) GTEST_SKIP() << "no tun device";
    ProcessEventsFor(2000, [&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, std::this_thread::get_id());

    ProcessEventsFor(2 * UdevDeviceNotifier::kQuietMs);
    calls = 0;
    close(tap);
    ProcessEventsFor(2000, [&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    ProcessEventsFor(2 * UdevDeviceNotifier::kQuietMs);
    EXPECT_EQ(unrelatedCalls, 0);

    // A storm while the window runs: a few hundred devices made as fast as
    // the kernel can. It overflows the small buffers, and the kernel's word
    // that it dropped events counts as a change even where the filter would
    // have passed none of them. However slowly a loaded machine makes them,
    // the calls stay within one per quiet period of the time it took.
    calls = 0;
    constexpr int kStormDevices = 300, kAfterMs = 300;
    std::atomic<int> made{0};
    std::atomic<bool> stop{false};
    std::thread storm;
    const auto stormStart = std::chrono::steady_clock::now();
    ns.Inside([&] {
        storm = std::thread([&] {  // made inside: it works in the private namespace
            while (!stop && made < kStormDevices)
                if (MakeTap("vxstorm" + std::to_string(made.load()), true) >= 0) ++made;
        });
    });
    ProcessEventsFor(60000, [&] { return made.load() >= kStormDevices; });
    stop = true;
    storm.join();
    ProcessEventsFor(kAfterMs);
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stormStart).count();
    ASSERT_EQ(made.load(), kStormDevices);
    const auto most = tookMs / UdevDeviceNotifier::kQuietMs + 2;
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, most) << made.load() << " devices in " << tookMs << " ms";
    EXPECT_LE(unrelatedCalls, most);
}

TEST(UdevDeviceNotifier, NoEventLoopNoNotices) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "an application exists in this process";
    UdevDeviceNotifier notifier;
    EXPECT_FALSE(notifier.Start([] {}));
}

}  // namespace
}  // namespace vex::test

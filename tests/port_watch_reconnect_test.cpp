// Reconnecting after a port loss: pseudo-terminals behind links stand in
// for adapters that go and come back, on the manual tick.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/timings.h"
#include "serial/serial_port.h"
#include "serial/usb_check_thread.h"
#include "serial_pty.h"
#include "session/port/port_watch.h"
#include "session/port/port_watch_reconnect.h"
#include "session/status/timers.h"

namespace vex::test {
namespace {

const std::string kReadFailure = "Serial I/O error: ClearCommError failed\r(5)  \"Input/output error\"";

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/vexlume-reconnect-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

void Link(const std::string& target, const std::string& link) {
    std::filesystem::remove(link);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// The window's Timer1 for ms milliseconds: the session's work, then the
// reconnect's look.
void RunTimer1(TestTerminal& tt, PortReconnect& rc, uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += kTimer1IntervalMs) {
        tt.ticks.Advance(kTimer1IntervalMs);
        Timer1Timer(tt.t);
        rc.Tick();
    }
}

// Runs Timer1 until the port is online again, for at most ms.
bool RunUntilOnline(TestTerminal& tt, PortReconnect& rc, uint32_t ms) {
    for (uint32_t done = 0; done < ms && tt.t.link.CommState.load() != kOnline; done += kTimer1IntervalMs)
        RunTimer1(tt, rc, kTimer1IntervalMs);
    return tt.t.link.CommState.load() == kOnline;
}

// Pumps until the screen has taken everything received (the first tick
// shows the pending loss message, if any).
void Pump(TestTerminal& tt) {
    Timer1Timer(tt.t);
    for (int i = 0; i < 3; ++i) Timer2Timer(tt.t);
}

// The device behind a link goes (the link with it) and comes back as
// another pseudo-terminal under the same link, lost either way the program
// can notice: it is opened again and what it sends reaches the screen.
TEST(PortReconnect, LinkThatComesBackIsReopenedAndItsBytesArrive) {
    for (bool byWatcher : {false, true}) {
        TempDir dir;
        const std::string link = dir.path + "/adapter";
        // Locks of its own: the link names the lock, and other tests use it too.
        PtyTerminal p(dir.path);
        Link(p.pty.name, link);
        PortReconnect rc(p.tt.t, dir.path + "/by-id");
        rc.SetWindow(10000);
        rc.Connect(link, kLineSettings);
        ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();

        p.pty.CloseMaster();
        std::filesystem::remove(link);
        if (byWatcher) {
            Timer4Timer(p.tt.t.link);
            CheckPortOnce(p.tt.t.link, *p.tt.t.io.device);
        }
        RunTimer1(p.tt, rc, 2000);
        Pump(p.tt);  // the loss's box comes up while the device is away
        EXPECT_EQ(p.term().link.CommState.load(), kOffline);
        EXPECT_EQ(rc.State(), ReconnectState::Waiting);
        EXPECT_EQ(rc.StatusText(), "waiting for " + link);

        Pty back;
        Link(back.name, link);
        ASSERT_TRUE(RunUntilOnline(p.tt, rc, PortReconnect::kLookIntervalMs + kTimer1IntervalMs));
        EXPECT_EQ(p.term().link.PortName(), link);
        EXPECT_EQ(p.term().link.Baud(), 38400);
        EXPECT_EQ(rc.StatusText(), "reconnected to " + link);
        // The loss's box, shown while waiting, closes itself.
        EXPECT_EQ(p.tt.messages.withdrawn, 1);

        ASSERT_TRUE(back.Send("back again"));
        Pump(p.tt);
        EXPECT_EQ(p.tt.Text(1), "back again");
        EXPECT_EQ(p.tt.messages.texts, std::vector<std::string>{byWatcher ? kUnpluggedText : kReadFailure});
        RunTimer1(p.tt, rc, PortReconnect::kNoticeMs);
        EXPECT_EQ(rc.StatusText(), "");
        EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    }
}

// An adapter known by its by-id name comes back as another tty: the by-id
// name finds it there.
TEST(PortReconnect, ByIdNameFollowsTheAdapterToAnotherTty) {
    TempDir dir;
    const std::string byId = dir.path + "/by-id";
    ASSERT_EQ(mkdir(byId.c_str(), 0755), 0);
    const std::string link = byId + "/usb-Vexlume_Test_Adapter_0001-if00-port0";
    // Locks of its own: the link names the lock, and other tests use it too.
    PtyTerminal p(dir.path);
    Link(p.pty.name, link);
    PortReconnect rc(p.tt.t, byId);
    rc.SetWindow(10000);
    rc.Connect(p.pty.name, kLineSettings);
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);

    p.pty.CloseMaster();
    std::filesystem::remove(link);
    RunTimer1(p.tt, rc, 1000);
    ASSERT_EQ(rc.State(), ReconnectState::Waiting);

    Pty other;  // takes the old tty's number, so the adapter comes back as another
    Pty back;
    ASSERT_NE(back.name, p.pty.name);
    Link(back.name, link);
    ASSERT_TRUE(RunUntilOnline(p.tt, rc, 1000));
    EXPECT_EQ(p.term().link.PortName(), back.name);
    EXPECT_EQ(rc.StatusText(), "reconnected to " + back.name);
    ASSERT_TRUE(back.Send("found"));
    Pump(p.tt);
    EXPECT_EQ(p.tt.Text(1), "found");
}

// The link came back, to a new pseudo-terminal, before the loss was noticed:
// no device notice and no vanishing follow, and it is opened all the same.
TEST(PortReconnect, BackBeforeTheLossWasNoticedIsOpenedWithoutANotice) {
    TempDir dir;
    const std::string link = dir.path + "/board";
    PtyTerminal p(dir.path);
    Link(p.pty.name, link);
    PortReconnect rc(p.tt.t, dir.path + "/by-id");
    rc.SetWindow(10000);
    rc.Connect(link, kLineSettings);
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);

    p.pty.CloseMaster();
    std::filesystem::remove(link);
    Pty back;
    Link(back.name, link);
    RunTimer1(p.tt, rc, 1000);  // the loss is noticed, and the port opened again
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_EQ(rc.StatusText(), "reconnected to " + link);
    ASSERT_TRUE(back.Send("found"));
    Pump(p.tt);
    EXPECT_EQ(p.tt.Text(1), "found");
}

// Off by default; not after the user's own disconnect; not once the window
// has run out.
TEST(PortReconnect, NotBroughtBackWhenOffDisconnectedOrTooLate) {
    enum class Case { Off, Disconnected, TooLate };
    for (Case c : {Case::Off, Case::Disconnected, Case::TooLate}) {
        TempDir dir;
        const std::string link = dir.path + "/adapter";
        // Locks of its own: the link names the lock, and other tests use it too.
        PtyTerminal p(dir.path);
        Link(p.pty.name, link);
        PortReconnect rc(p.tt.t, dir.path + "/by-id");
        if (c != Case::Off) rc.SetWindow(1000);
        rc.Connect(link, kLineSettings);
        ASSERT_EQ(p.term().link.CommState.load(), kOnline);
        if (c == Case::Disconnected) {
            rc.Disconnect();
        } else {
            p.pty.CloseMaster();
            std::filesystem::remove(link);
        }
        RunTimer1(p.tt, rc, 1500);
        EXPECT_EQ(rc.StatusText(), c == Case::TooLate ? link + " did not return" : "");

        Pty back;
        Link(back.name, link);
        rc.DeviceChanged();
        RunTimer1(p.tt, rc, 2000);
        EXPECT_EQ(p.term().link.CommState.load(), kOffline) << int(c);
        EXPECT_EQ(rc.State(), c == Case::TooLate ? ReconnectState::GaveUp : ReconnectState::Idle) << int(c);
    }
}

// A device that is there but will not open: tried at once when the loss is
// noticed (it may have come back before that, with no notice to follow),
// then at most once a second however many notices come; the loss's message
// stays the one pending, and the try that works at last brings the port
// back and withdraws it.
TEST(PortReconnect, FailedTriesAreSpacedAndLeaveNoMessage) {
    TempDir dir;
    const std::string port = dir.path + "/ttyFake0";
    FILE* f = fopen(port.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    TestTerminal tt;
    PortReconnect rc(tt.t, dir.path + "/by-id");
    rc.SetWindow(60000);
    rc.Connect(port, kLineSettings);
    ASSERT_EQ(tt.t.link.CommState.load(), kOnline);

    ClosePort(tt.t);
    tt.t.link.CommErrorText.Set("the loss");
    tt.device.failCreates = true;
    const int before = tt.device.creates;
    RunTimer1(tt, rc, 3000);  // there all along, no notice: at once, then once a second
    EXPECT_GE(tt.device.creates - before, 3);
    EXPECT_LE(tt.device.creates - before, 4);
    EXPECT_EQ(tt.t.link.CommErrorText.Peek(), "the loss");

    const int noticed = tt.device.creates;
    for (int i = 0; i < 400; ++i) {  // six seconds of notices
        rc.DeviceChanged();
        RunTimer1(tt, rc, kTimer1IntervalMs);
    }
    EXPECT_GE(tt.device.creates - noticed, 6);
    EXPECT_LE(tt.device.creates - noticed, 7);
    EXPECT_EQ(tt.t.link.CommErrorText.Peek(), "the loss");
    EXPECT_EQ(tt.t.link.CommState.load(), kOffline);

    tt.device.failCreates = false;
    RunTimer1(tt, rc, PortReconnect::kRetryIntervalMs);
    EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
    // Back: a loss's message not yet shown is not shown after the fact.
    EXPECT_EQ(tt.t.link.CommErrorText.Peek(), "");
    EXPECT_EQ(tt.messages.withdrawn, 1);
}

// A write stall closes a port whose device never goes away: it is tried
// again at once, then once a second while the open fails, without waiting
// for the device to vanish or for a notice.
TEST(PortReconnect, AStalledPortIsTriedAgainOnTheUsualSchedule) {
    TempDir dir;
    const std::string port = dir.path + "/ttyFake0";
    FILE* f = fopen(port.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    TestTerminal tt;
    PortReconnect rc(tt.t, dir.path + "/by-id");
    rc.SetWindow(60000);
    rc.Connect(port, kLineSettings);
    ASSERT_EQ(tt.t.link.CommState.load(), kOnline);

    tt.device.room = 0;
    ShortString s;
    s.Assign("10 PRINT\r");
    ASSERT_TRUE(WritePort(tt.t, s));
    tt.device.failCreates = true;
    const int before = tt.device.creates;
    RunTimer1(tt, rc, WriteStallBoundMs(tt.t.link.Baud()) + 2 * kTimer1IntervalMs);
    ASSERT_EQ(tt.t.link.CommState.load(), kOffline);
    EXPECT_EQ(tt.device.creates, before + 1);  // at once
    RunTimer1(tt, rc, 3 * PortReconnect::kRetryIntervalMs);
    EXPECT_GE(tt.device.creates, before + 3);
    EXPECT_LE(tt.device.creates, before + 4);
    EXPECT_EQ(rc.State(), ReconnectState::Waiting);

    tt.device.failCreates = false;
    tt.device.room = UINT32_MAX;
    EXPECT_TRUE(RunUntilOnline(tt, rc, PortReconnect::kRetryIntervalMs + kTimer1IntervalMs));
    EXPECT_EQ(rc.State(), ReconnectState::Reconnected);
}

TEST(PortReconnect, WindowFromTheSettings) {
    struct Row {
        std::optional<std::variant<int32_t, std::string>> value;
        uint32_t ms;
    } rows[] = {
        {std::nullopt, 0}, {std::string("60"), 0}, {-5, 0}, {0, 0}, {30, 30000}, {2000000000, 86400000},
    };
    for (const Row& r : rows) {
        MemorySettings settings;
        if (r.value) settings.values[kReconnectSetting] = *r.value;
        EXPECT_EQ(ReconnectWindowFromSettings(settings), r.ms);
    }
}

// The watch as the window owns it: the reconnect's hooks go through it.
TEST(ThreadedPortWatch, ReconnectThroughTheWatch) {
    TempDir dir;
    const std::string link = dir.path + "/adapter";
    // Locks of its own: the link names the lock, and other tests use it too.
    PtyTerminal p(dir.path);
    Link(p.pty.name, link);
    PortWatch watch(p.tt.t, dir.path + "/by-id");
    watch.Reconnect().SetWindow(5000);
    watch.Connect(link, kLineSettings);
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    p.pty.CloseMaster();
    std::filesystem::remove(link);
    Timer1Timer(p.tt.t);
    watch.Tick();
    EXPECT_EQ(watch.StatusText(), "waiting for " + link);
    Pty back;
    Link(back.name, link);
    EXPECT_TRUE(watch.DeviceChanged());
    watch.Tick();
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_EQ(watch.StatusText(), "reconnected to " + link);
    watch.Disconnect();
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_EQ(watch.StatusText(), "");
}

}  // namespace
}  // namespace vex::test

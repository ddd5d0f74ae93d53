// The port-loss watcher: device notices restart Timer4, Timer4 puts the
// port under verification, the check brings it back or closes it. Timing
// runs on the manual tick with the check called on the thread's 100 ms
// rounds; the tests named Threaded* run the real check thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/timings.h"
#include "serial/serial_port.h"
#include "serial/usb_check_thread.h"
#include "serial_pty.h"
#include "session/port/port_watch.h"
#include "session/status/timers.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

constexpr uint32_t kCheckPeriodMs = TUSBcheckThread::kPeriod.count();

// Timer4 as the window's QTimer behaves: a countdown that start() restarts.
struct Timer4Model {
    bool running = false;
    uint32_t startedAt = 0;
    int fired = 0;
    void Restart(uint32_t now) {
        running = true;
        startedAt = now;
    }
    bool Due(uint32_t now) const { return running && now - startedAt >= kTimer4IntervalMs; }
};

// A terminal online over the fake device with the window's wiring around
// the watcher, all on manual time: notices restart Timer4, Timer4 verifies,
// the check runs at every 100 ms round of the thread.
struct WatchRig {
    WatchRig() {
        tt.GoOnline();
        tt.devices.Start([this] {
            if (WMDeviceChange(tt.t.link)) timer4.Restart(tt.ticks.Now());
        });
    }
    uint32_t Now() const { return tt.ticks.Now(); }
    // One millisecond of the window's and the thread's life.
    void Step() {
        tt.ticks.Advance(1);
        if (timer4.Due(Now())) {
            ++timer4.fired;
            timer4.running = Timer4Timer(tt.t.link);
        }
        if (Now() % kCheckPeriodMs == 0 && CheckPortOnce(tt.t.link, *tt.t.io.device)) checks.push_back(Now());
    }
    void Run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) Step();
    }
    int32_t State() const { return tt.t.link.CommState.load(); }

    TestTerminal tt;
    Timer4Model timer4;
    std::vector<uint32_t> checks;
};

// A burst of notices, whatever its rate, gives one check about a second
// after the last notice; the port stays online.
TEST(PortWatch, BurstOfNoticesGivesOneCheckASecondAfterTheLast) {
    struct Row {
        int notices;
        int perMs;       // notices in one millisecond
        uint32_t gapMs;  // then this long to the next group
    } rows[] = {
        {10, 1, 300},  // ten notices 300 ms apart
        {5000, 5, 1},  // a storm: five thousand a second
    };
    for (const Row& r : rows) {
        WatchRig rig;
        rig.tt.device.settingsReads = 0;
        uint32_t last = 0;
        for (int i = 0; i < r.notices; ++i) {
            rig.tt.devices.Change();
            last = rig.Now();
            if ((i + 1) % r.perMs == 0 && i + 1 < r.notices) rig.Run(r.gapMs);
        }
        rig.Run(3000);
        ASSERT_EQ(rig.checks.size(), 1u) << r.notices;
        EXPECT_GE(rig.checks[0] - last, kTimer4IntervalMs) << r.notices;
        EXPECT_LE(rig.checks[0] - last, kTimer4IntervalMs + kCheckPeriodMs) << r.notices;
        EXPECT_EQ(rig.timer4.fired, 1) << r.notices;
        EXPECT_EQ(rig.tt.device.settingsReads, 1) << r.notices;
        EXPECT_EQ(rig.State(), kOnline);
        EXPECT_TRUE(rig.tt.t.link.CommErrorText.Empty());
    }
}

// A device unrelated to the port: the port is verified and stays online;
// while it is verified nothing is read or sent, and that lasts at most one
// round of the thread.
TEST(PortWatch, UnrelatedNoticeHoldsThePortAtMostOneRound) {
    WatchRig rig;
    rig.Run(37);  // off the thread's round, so the hold is seen
    rig.tt.devices.Change();
    rig.tt.device.inbox = "late";
    ShortString key;
    key.Set('k');
    uint32_t verifyingSince = 0, verifyingFor = 0;
    for (uint32_t ms = 0; ms < 2000; ++ms) {
        rig.Step();
        const bool verifying = rig.State() == kVerifying;
        if (verifying && verifyingSince == 0) verifyingSince = rig.Now();
        if (!verifying && verifyingSince != 0 && verifyingFor == 0) verifyingFor = rig.Now() - verifyingSince;
        if (verifying && rig.Now() % kTimer1IntervalMs == 0) {
            Timer1Timer(rig.tt.t);
            EXPECT_FALSE(WritePort(rig.tt.t, key));
        }
    }
    EXPECT_GT(verifyingSince, 0u);
    EXPECT_GT(verifyingFor, 0u);
    EXPECT_LE(verifyingFor, kCheckPeriodMs);
    EXPECT_EQ(rig.tt.device.sent, "");
    EXPECT_EQ(rig.tt.device.inbox, "late");
    EXPECT_EQ(rig.State(), kOnline);
    EXPECT_TRUE(WritePort(rig.tt.t, key));
    EXPECT_EQ(rig.tt.device.sent, "k");
}

// Offline, a notice runs Timer4 once and nothing else happens; while a
// check is under way, a notice restarts Timer4 and leaves the check alone.
TEST(PortWatch, NoticeWhileOfflineOrVerifyingChangesNothing) {
    WatchRig offline;
    ClosePort(offline.tt.t);
    offline.tt.device.settingsReads = 0;
    offline.tt.devices.Change();
    offline.Run(3000);
    EXPECT_EQ(offline.timer4.fired, 1);
    EXPECT_TRUE(offline.checks.empty());
    EXPECT_EQ(offline.tt.device.settingsReads, 0);
    EXPECT_EQ(offline.State(), kOffline);
    Timer2Timer(offline.tt.t);
    EXPECT_TRUE(offline.tt.messages.texts.empty());

    WatchRig verifying;
    verifying.tt.t.link.CommState = kVerifying;
    verifying.tt.devices.Change();
    EXPECT_TRUE(verifying.timer4.running);
    EXPECT_FALSE(Timer4Timer(verifying.tt.t.link));
    EXPECT_EQ(verifying.State(), kVerifying);
    EXPECT_TRUE(CheckPortOnce(verifying.tt.t.link, *verifying.tt.t.io.device));
    EXPECT_EQ(verifying.State(), kOnline);
}

// The check fails (or throws) in either call: the port is closed, the
// unplugged text is shown by the pump, and only once.
TEST(PortWatch, FailedCheckClosesThePortWithTheUnpluggedText) {
    struct Row {
        bool failRead;
        const char* throwIn;
    } rows[] = {{true, ""}, {false, "GetLineSettings"}, {false, "Configure"}};
    for (const Row& r : rows) {
        TestTerminal tt;
        tt.GoOnline();
        tt.t.link.CommState = kVerifying;
        tt.device.failSettingsRead = r.failRead;
        tt.device.throwIn = r.throwIn;
        EXPECT_TRUE(CheckPortOnce(tt.t.link, *tt.t.io.device));
        EXPECT_EQ(tt.t.link.CommState.load(), kOffline) << r.throwIn;
        EXPECT_EQ(tt.t.link.CommHandle.load(), -1);
        EXPECT_EQ(tt.device.closes, 1);
        EXPECT_FALSE(CheckPortOnce(tt.t.link, *tt.t.io.device));  // offline: no second check, no second close
        EXPECT_EQ(tt.device.closes, 1);
        Timer2Timer(tt.t);
        Timer2Timer(tt.t);
        EXPECT_EQ(tt.messages.texts, std::vector<std::string>{kUnpluggedText}) << r.throwIn;
    }
}

// The window closes the port while the check is under way: the check's last
// write neither brings the port back online nor closes it a second time,
// whatever the check found.
TEST(PortWatch, CloseDuringTheCheckIsNotUndone) {
    for (bool portGone : {false, true}) {
        TestTerminal tt;
        tt.GoOnline();
        tt.t.link.CommState = kVerifying;
        tt.device.failSettingsRead = portGone;
        tt.device.duringCheck = [&tt] { ClosePort(tt.t); };
        EXPECT_TRUE(CheckPortOnce(tt.t.link, *tt.t.io.device));
        EXPECT_EQ(tt.t.link.CommState.load(), kOffline) << portGone;
        EXPECT_EQ(tt.t.link.CommHandle.load(), -1);
        EXPECT_EQ(tt.device.closes, 1) << portGone;
        EXPECT_TRUE(tt.t.link.CommErrorText.Empty()) << portGone;
    }
}

// ---- the real thread ----------------------------------------------------

// Waits (bounded) for the state to leave 1; the thread checks within a round.
int32_t WaitWhileVerifying(Terminal& t) {
    for (int i = 0; i < 5000 && t.link.CommState.load() == kVerifying; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return t.link.CommState.load();
}

// A pseudo-terminal whose other end has gone, as an unplugged adapter: the
// thread's check finds it, or a read does if the polling runs meanwhile;
// either way the port is closed with one message and the lock is gone.
TEST(ThreadedPortWatch, PortWhoseOtherEndHasGoneIsClosed) {
    const std::string readFailure = "Serial I/O error: ClearCommError failed\r(5)  \"Input/output error\"";
    for (bool polling : {false, true}) {
        PtyTerminal p;
        p.Open();
        ASSERT_EQ(p.term().link.CommState.load(), kOnline);
        const int open = OpenFdCount();
        TUSBcheckThread thread(p.tt.t.link, *p.tt.t.io.device);
        p.pty.CloseMaster();
        EXPECT_FALSE(Timer4Timer(p.tt.t.link));
        if (polling) {
            for (int i = 0; i < 5000 && p.term().link.CommState.load() != kOffline; ++i) {
                Timer1Timer(p.tt.t);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_EQ(WaitWhileVerifying(p.tt.t), kOffline);
        EXPECT_EQ(p.term().link.CommHandle.load(), -1);
        EXPECT_EQ(OpenFdCount(), open - 1 - kFdsPerPort);  // the master and our port
        const std::string text = p.term().link.CommErrorText.Peek();
        if (polling) {
            EXPECT_TRUE(text == kUnpluggedText || text == readFailure) << text;
        } else {
            EXPECT_EQ(text, kUnpluggedText);
        }
    }
}

// A healthy line through the whole watch: a notice, Timer4, the check, and
// the bytes that come afterwards reach the screen.
TEST(ThreadedPortWatch, HealthyPortIsVerifiedAndKeepsWorking) {
    PtyTerminal p;
    PortWatch watch(p.tt.t);
    watch.Connect(p.pty.name, kLineSettings);
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_TRUE(watch.DeviceChanged());
    EXPECT_FALSE(watch.Timer4Timer());
    EXPECT_EQ(WaitWhileVerifying(p.tt.t), kOnline);
    ASSERT_TRUE(p.pty.Send("still here"));
    Timer1Timer(p.tt.t);
    Timer2Timer(p.tt.t);
    EXPECT_EQ(p.tt.Text(1), "still here");
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
}

// The GUI thread closes the port as fast as it can while the thread checks
// it (the window closing mid-check): the state never ends online without a
// port, no handle is closed twice or leaked, and the sanitizer sees no race.
// As in the program, no port is opened while a check may still run.
TEST(ThreadedPortWatch, CloseRacingTheCheck) {
    PtyTerminal p;
    const int before = OpenFdCount();
    {
        TUSBcheckThread thread(p.tt.t.link, *p.tt.t.io.device, std::chrono::milliseconds(0));
        for (int i = 0; i < 300; ++i) {
            p.Open();
            ASSERT_EQ(p.term().link.CommState.load(), kOnline) << i << p.term().link.CommErrorText.Peek();
            Timer4Timer(p.tt.t.link);
            if (i % 2) thread.Wake();
            for (int spin = 0; spin < i % 7; ++spin) std::this_thread::yield();
            ClosePort(p.tt.t);
            EXPECT_EQ(p.term().link.CommState.load(), kOffline);
            const uint64_t rounds = thread.Rounds();
            while (thread.Rounds() < rounds + 2) std::this_thread::yield();
            EXPECT_EQ(p.term().link.CommState.load(), kOffline);
        }
    }
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_EQ(p.term().link.CommHandle.load(), -1);
    EXPECT_EQ(OpenFdCount(), before);
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
}

}  // namespace
}  // namespace vex::test

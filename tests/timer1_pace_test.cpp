// The 15 ms tick sleeps while nothing it shows can change.
#include <gtest/gtest.h>

#include "session/status/timer1_pace.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

TEST(Timer1Pace, SleepsUntilTheNextVisibleChange) {
    TestTerminal tt;
    tt.t.display.ShownState = kOffline;
    // Offline and idle: a little after the next blink phase change, so a
    // coarse clock read a step early still finds it changed.
    EXPECT_EQ(Timer1DelayMs(tt.t, 10000), 505u);
    EXPECT_EQ(Timer1DelayMs(tt.t, 10420), 85u);
    EXPECT_EQ(Timer1DelayMs(tt.t, 10495), 15u);  // never below the timer's own interval
    // Online: the "time since" labels count milliseconds for a second, then tenths.
    tt.GoOnline();
    tt.t.display.ShownState = kOnline;
    tt.t.link.LastRxTick = tt.t.link.LastTxTick = 10000;
    EXPECT_EQ(Timer1DelayMs(tt.t, 10500), 15u);
    EXPECT_EQ(Timer1DelayMs(tt.t, 12130), 75u);
    tt.t.link.LastTxTick = 12000;
    EXPECT_EQ(Timer1DelayMs(tt.t, 12130), 15u);
    // Counting tenths, only the newer time's tenths wake the window: the
    // older label and the blink follow on those same wake-ups.
    tt.t.link.LastRxTick = 10000;
    tt.t.link.LastTxTick = 10050;
    EXPECT_EQ(Timer1DelayMs(tt.t, 12180), 75u);  // not the older label's change in 20
    tt.t.link.LastRxTick = tt.t.link.LastTxTick = 10030;
    EXPECT_EQ(Timer1DelayMs(tt.t, 12460), 75u);  // not the blink's in 40
    // After a minute both say ">1min": only the blink is left.
    tt.t.link.LastRxTick = tt.t.link.LastTxTick = 0;
    EXPECT_EQ(Timer1DelayMs(tt.t, 100000), 505u);
    // Anything moving: every tick.
    struct Busy {
        const char* what;
        void (*set)(Terminal&);
    } busy[] = {
        {"break", [](Terminal& t) { t.link.BreakTimer = 0; }},
        {"paste", [](Terminal& t) { t.paste.PastePos = 1; }},
        {"ring", [](Terminal& t) { t.rx.Put(0); }},
        {"message", [](Terminal& t) { t.link.CommErrorText.Set("x"); }},
        {"state not shown yet", [](Terminal& t) { t.display.ShownState = -1; }},
    };
    for (const Busy& b : busy) {
        TestTerminal t2;
        t2.t.display.ShownState = kOffline;
        b.set(t2.t);
        EXPECT_EQ(Timer1DelayMs(t2.t, 100000), 15u) << b.what;
    }
}

}  // namespace
}  // namespace vex::test

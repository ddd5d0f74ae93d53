// The 15 ms tick sleeps while nothing it shows can change.
#include <gtest/gtest.h>

#include "session/timer1_pace.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

TEST(Timer1Pace, SleepsUntilTheNextVisibleChange) {
    TestTerminal tt;
    TerminalState& s = tt.t.st;
    s.ShownState = kOffline;
    // Offline and idle: a little after the next blink phase change, so a
    // coarse clock read a step early still finds it changed.
    EXPECT_EQ(Timer1DelayMs(tt.t, 10000), 505u);
    EXPECT_EQ(Timer1DelayMs(tt.t, 10420), 85u);
    EXPECT_EQ(Timer1DelayMs(tt.t, 10495), 15u);  // never below the timer's own interval
    // Online: the "time since" labels count milliseconds for a second, then tenths.
    tt.GoOnline();
    s.ShownState = kOnline;
    s.LastRxTick = s.LastTxTick = 10000;
    EXPECT_EQ(Timer1DelayMs(tt.t, 10500), 15u);
    EXPECT_EQ(Timer1DelayMs(tt.t, 12130), 75u);
    s.LastTxTick = 12000;
    EXPECT_EQ(Timer1DelayMs(tt.t, 12130), 15u);
    // Counting tenths, only the newer time's tenths wake the window: the
    // older label and the blink follow on those same wake-ups.
    s.LastRxTick = 10000;
    s.LastTxTick = 10050;
    EXPECT_EQ(Timer1DelayMs(tt.t, 12180), 75u);  // not the older label's change in 20
    s.LastRxTick = s.LastTxTick = 10030;
    EXPECT_EQ(Timer1DelayMs(tt.t, 12460), 75u);  // not the blink's in 40
    // After a minute both say ">1min": only the blink is left.
    s.LastRxTick = s.LastTxTick = 0;
    EXPECT_EQ(Timer1DelayMs(tt.t, 100000), 505u);
    // Anything moving: every tick.
    struct Busy {
        const char* what;
        void (*set)(TerminalState&);
    } busy[] = {
        {"break", [](TerminalState& st) { st.BreakTimer = 0; }},
        {"paste", [](TerminalState& st) { st.Paste.PastePos = 1; }},
        {"ring", [](TerminalState& st) { st.RxHead = st.RxTail + 1; }},
        {"message", [](TerminalState& st) { st.CommErrorText.Set("x"); }},
        {"state not shown yet", [](TerminalState& st) { st.ShownState = -1; }},
    };
    for (const Busy& b : busy) {
        TestTerminal t2;
        t2.t.st.ShownState = kOffline;
        b.set(t2.t.st);
        EXPECT_EQ(Timer1DelayMs(t2.t, 100000), 15u) << b.what;
    }
}

}  // namespace
}  // namespace vex::test

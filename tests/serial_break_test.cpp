/*
 * Checks the break signal tick by tick against the calls the device gets. RequestBreak sets the
 * link's BreakTimer to 0; BreakStep then adds 15 a tick up to 195 and puts it back to -1, which
 * means no break is running. The first step starts the break on the device and the fourteenth ends
 * it.
 */
#include <gtest/gtest.h>

#include "serial/break_signal.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

// Runs n ticks and returns the device's break calls, one character per tick
// ('-' for a tick without a call).
std::string Ticks(TestTerminal& tt, int n) {
    std::string log;
    for (int i = 0; i < n; ++i) {
        // All that was logged during the tick is taken, so two calls in one tick would lengthen
        // the result and fail the comparison.
        size_t before = tt.device.breaks.size();
        BreakStep(tt.t.link, *tt.t.io.device);
        log += tt.device.breaks.size() == before ? std::string("-") : tt.device.breaks.substr(before);
    }
    return log;
}

TEST(Break, HoldsTheLineForThirteenTicks) {
    TestTerminal tt;
    tt.GoOnline();
    EXPECT_EQ(Ticks(tt, 3), "---");  // nothing asked
    RequestBreak(tt.t.link);
    EXPECT_EQ(tt.t.link.BreakTimer, 0);
    EXPECT_EQ(Ticks(tt, 1), "S");
    EXPECT_EQ(tt.t.link.BreakTimer, 15);
    EXPECT_EQ(Ticks(tt, 12), std::string(12, '-'));
    EXPECT_EQ(tt.t.link.BreakTimer, 195);
    EXPECT_EQ(Ticks(tt, 1), "C");
    EXPECT_EQ(tt.t.link.BreakTimer, -1);
    EXPECT_EQ(Ticks(tt, 3), "---");
}

TEST(Break, OfflineCallsNothingButRunsItsCourse) {
    TestTerminal tt;
    RequestBreak(tt.t.link);
    EXPECT_EQ(Ticks(tt, 13), std::string(13, '-'));
    EXPECT_EQ(tt.t.link.BreakTimer, 195);
    Ticks(tt, 1);
    EXPECT_EQ(tt.t.link.BreakTimer, -1);
    EXPECT_EQ(tt.device.breaks, "");
}

TEST(Break, ASecondRequestStartsTheCountAgain) {
    TestTerminal tt;
    tt.GoOnline();
    RequestBreak(tt.t.link);
    EXPECT_EQ(Ticks(tt, 7), "S------");  // about 100 ms
    // The timer stands at 7 * 15 = 105 here. The request puts it back to 0, so S comes again with
    // no C between.
    RequestBreak(tt.t.link);
    EXPECT_EQ(Ticks(tt, 14), "S------------C");
    EXPECT_EQ(tt.t.link.BreakTimer, -1);
}

TEST(Break, FailuresAreIgnored) {
    TestTerminal tt;
    tt.GoOnline();
    tt.device.throwIn = "SetBreak";
    RequestBreak(tt.t.link);
    // The fake's exception stops neither the count nor the closing call, and the link stays online
    // without an error text.
    EXPECT_EQ(Ticks(tt, 14), "S------------C");
    EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
    EXPECT_TRUE(tt.t.link.CommErrorText.Empty());
}

// On a real line the break calls reach the driver and the port stays usable.
TEST(Break, OnAPseudoTerminal) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    RequestBreak(p.tt.t.link);
    for (int i = 0; i < 14; ++i) BreakStep(p.tt.t.link, *p.tt.t.io.device);
    EXPECT_EQ(p.term().link.BreakTimer, -1);
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    ShortString s;
    s.Assign("ok");
    EXPECT_TRUE(WritePort(p.tt.t, s));
    EXPECT_EQ(p.pty.Received(), "ok");
}

}  // namespace
}  // namespace vex::test

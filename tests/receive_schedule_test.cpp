// The pump's slices between ticks keep to one budget per frame.
#include <gtest/gtest.h>

#include "serial/rx_ring.h"
#include "session/receive_schedule.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

TEST(ReceiveSchedule, SlicesShareTheFrameBudget) {
    TestTerminal tt;
    tt.GoOnline();
    ReceiveSchedule schedule;
    tt.ticks.SetStepPerRead(1);  // every clock read costs a millisecond
    schedule.FrameTick(tt.t);    // nothing waiting: a little of the budget used
    tt.device.inbox = std::string(100000, 'x');
    // Each slice spends what the clock says; together no more than 30 ms.
    int slices = 0;
    while (schedule.BytesArrived(tt.t)) ++slices;
    EXPECT_GE(slices, 1);
    const size_t left = tt.device.inbox.size() + RingCount(tt.t.st);
    EXPECT_GT(left, 0u);
    // A new frame takes more: the pump's tick, or a slice once the frame's
    // 45 ms are over even while the tick sleeps.
    schedule.FrameTick(tt.t);
    const size_t after = tt.device.inbox.size() + RingCount(tt.t.st);
    EXPECT_LT(after, left);
    while (schedule.BytesArrived(tt.t)) {
    }
    EXPECT_GT(schedule.UntilNextFrame(tt.t), 0u);
    tt.ticks.Advance(45);
    EXPECT_EQ(schedule.UntilNextFrame(tt.t), 0u);
    EXPECT_TRUE(schedule.BytesArrived(tt.t));
}

TEST(ReceiveSchedule, SliceTakesEverythingWhenTimeStands) {
    TestTerminal tt;
    tt.GoOnline();
    ReceiveSchedule schedule;
    schedule.FrameTick(tt.t);
    tt.device.inbox = "hello\x05";
    EXPECT_TRUE(schedule.BytesArrived(tt.t));
    EXPECT_EQ(tt.Text(1), "hello");
    EXPECT_EQ(tt.device.sent, "\x06");
}

}  // namespace
}  // namespace vex::test

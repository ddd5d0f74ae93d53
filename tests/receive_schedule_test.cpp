// The window's pump slices: short, one after another until the line is dry,
// nothing lost; a trickle told from a batch; paints due within a frame.
#include <gtest/gtest.h>

#include <string>

#include "base/timings.h"
#include "serial/rx_ring.h"
#include "session/receive_schedule.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

TEST(ReceiveSchedule, SlicesGoOnUntilTheLineIsDryAndLoseNothing) {
    TestTerminal tt;
    tt.GoOnline();
    ReceiveSchedule schedule;
    tt.ticks.SetStepPerRead(1);  // every clock read costs a millisecond
    // 100 KB with an ENQ every 4 KB: more than a ring, more than one slice.
    std::string flood;
    int enqs = 0;
    while (flood.size() < 100000) {
        flood += std::string(4095, 'x');
        flood += '\x05';
        ++enqs;
    }
    tt.device.inbox = flood;
    const uint32_t start = tt.ticks.Now();
    SliceOutcome out = schedule.Slice(tt.t);
    EXPECT_FALSE(out.dry) << "one slice keeps to its few milliseconds";
    EXPECT_TRUE(out.tookBytes);
    EXPECT_LE(tt.ticks.Now() - start, kPumpSliceMs + 2);
    int slices = 1;
    while (!out.dry && slices < 10000) {
        out = schedule.Slice(tt.t);
        ++slices;
    }
    EXPECT_TRUE(out.dry);
    EXPECT_GT(slices, 2);
    EXPECT_TRUE(tt.device.inbox.empty());
    EXPECT_EQ(RingCount(tt.t.st), 0u);
    EXPECT_EQ(tt.device.sent, std::string(static_cast<size_t>(enqs), '\x06'));
}

TEST(ReceiveSchedule, AFewBytesAreATrickleABatchIsNot) {
    struct Case {
        const char* what;
        size_t bytes;
        bool trickle;
        bool took;
    };
    for (const Case& c : {Case{"nothing", 0, true, false}, Case{"one echo", 1, true, true},
                          Case{"just a trickle", kTrickleBytes - 1, true, true},
                          Case{"a batch", kTrickleBytes, false, true}, Case{"a driver buffer", 4095, false, true}}) {
        TestTerminal tt;
        tt.GoOnline();
        ReceiveSchedule schedule;
        tt.device.inbox = std::string(c.bytes, 'a');
        const SliceOutcome out = schedule.Slice(tt.t);
        EXPECT_TRUE(out.dry) << c.what;
        EXPECT_EQ(out.trickle, c.trickle) << c.what;
        EXPECT_EQ(out.tookBytes, c.took) << c.what;
        EXPECT_EQ(tt.t.st.ScreenText.Row(1)[0], c.bytes ? 'a' : ' ') << c.what;
    }
}

TEST(ReceiveSchedule, AMessageComesFirstAndTheBytesAfterIt) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    tt.Receive("ok");
    tt.t.st.CommErrorText.Set("Serial I/O error: USB port unplugged");
    SliceOutcome out = schedule.Slice(tt.t);
    ASSERT_EQ(tt.messages.texts.size(), 1u);
    EXPECT_FALSE(out.dry) << "the ring still holds the bytes";
    EXPECT_TRUE(out.tookBytes) << "the message is something to show";
    EXPECT_EQ(tt.Text(1), "");
    out = schedule.Slice(tt.t);
    EXPECT_TRUE(out.dry);
    EXPECT_EQ(tt.Text(1), "ok");
}

TEST(ReceiveSchedule, PaintsAreDueWithinAFrameOfTheLast) {
    struct Case {
        const char* what;
        uint32_t paintedAt;
        uint32_t since;
        bool dry;
        uint32_t delay;
    };
    for (const Case& c : {Case{"pause right after a paint", 5000, 0, true, kFrameMs},
                          Case{"pause inside the frame", 5000, 10, true, kFrameMs - 10},
                          Case{"pause a frame later", 5000, kFrameMs, true, 0},
                          Case{"flood inside its frame", 5000, 10, false, kBusyFrameMs - 10},
                          Case{"flood a frame later", 5000, kBusyFrameMs, false, 0},
                          Case{"pause across the counter's wrap", 0xFFFFFFF8u, 10, true, kFrameMs - 10}}) {
        TestTerminal tt;
        ReceiveSchedule schedule;
        EXPECT_EQ(schedule.PaintDelay(tt.t, c.dry), 0u) << c.what << ": the first paint is at once";
        tt.ticks.Set(c.paintedAt);
        schedule.Painted(tt.t);
        tt.ticks.Advance(c.since);
        EXPECT_EQ(schedule.PaintDelay(tt.t, c.dry), c.delay) << c.what;
    }
}

}  // namespace
}  // namespace vex::test

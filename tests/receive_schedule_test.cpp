// The window's pump slices: short, one after another until the line is dry,
// nothing lost; a trickle told from a batch; paints due within a frame.
#include <gtest/gtest.h>

#include <string>

#include "base/timings.h"
#include "session/receive/receive_schedule.h"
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
    EXPECT_EQ(tt.t.rx.Fill(), 0u);
    EXPECT_EQ(tt.device.sent, std::string(static_cast<size_t>(enqs), '\x06'));
}

// The clock may not move at all within a slice (it is coarse): the slice
// still ends after about kPumpSliceBytes, so a key or a reply waits behind
// a fraction of a millisecond of work, and the slices after it lose nothing.
TEST(ReceiveSchedule, ASliceEndsByItsBytesWhenTheClockStandsStill) {
    TestTerminal tt;
    tt.GoOnline();
    ReceiveSchedule schedule;
    std::string flood;
    while (flood.size() < 4 * kPumpSliceBytes) flood += std::string(999, 'y') + '\x05';
    tt.device.inbox = flood;
    const uint32_t start = tt.ticks.Now();
    SliceOutcome out = schedule.Slice(tt.t);
    EXPECT_EQ(tt.ticks.Now(), start);
    EXPECT_FALSE(out.dry);
    EXPECT_GE(out.taken, kPumpSliceBytes);
    EXPECT_LE(out.taken, kPumpSliceBytes + 64);
    int slices = 1;
    for (; !out.dry && slices < 100; ++slices) out = schedule.Slice(tt.t);
    EXPECT_GE(slices, 4);
    EXPECT_TRUE(tt.device.inbox.empty());
    EXPECT_EQ(tt.device.sent, std::string(flood.size() / 1000, '\x06'));
}

TEST(ReceiveSchedule, AFewBytesAfterAFewBytesAreATrickle) {
    // Two wake-ups one after the other; the second is batched when both took
    // only a few bytes. A wake-up that finds nothing (the slice before took
    // its bytes) or a flood's odd short read must not leave the line unheard.
    struct Case {
        const char* what;
        size_t first, second;
        bool trickle;
        bool took;
    };
    const size_t few = kTrickleBytes - 1;
    for (const Case& c :
         {Case{"echo after echo", 1, 1, true, true}, Case{"a trickle", few, few, true, true},
          Case{"a batch after an echo", 1, kTrickleBytes, false, true},
          Case{"a short read in a flood", 4095, 3, false, true},
          Case{"nothing after a short read", few, 0, false, false}, Case{"a driver buffer", 4095, 4095, false, true}}) {
        TestTerminal tt;
        tt.GoOnline();
        ReceiveSchedule schedule;
        tt.device.inbox = std::string(c.first, 'a');
        const SliceOutcome first = schedule.Slice(tt.t);
        EXPECT_FALSE(first.trickle) << c.what << ": one short wake-up alone is no trickle";
        tt.device.inbox = std::string(c.second, 'b');
        const SliceOutcome out = schedule.Slice(tt.t);
        EXPECT_TRUE(out.dry) << c.what;
        EXPECT_EQ(out.trickle, c.trickle) << c.what;
        EXPECT_EQ(out.tookBytes, c.took) << c.what;
    }
    // Nothing at all is no trickle either: the next byte is heard at once.
    TestTerminal tt;
    tt.GoOnline();
    ReceiveSchedule schedule;
    EXPECT_FALSE(schedule.Slice(tt.t).trickle);
    EXPECT_FALSE(schedule.Slice(tt.t).trickle);
}

TEST(ReceiveSchedule, AMessageComesFirstAndTheBytesAfterIt) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    tt.Receive("ok");
    tt.t.link.CommErrorText.Set("Serial I/O error: USB port unplugged");
    SliceOutcome out = schedule.Slice(tt.t);
    ASSERT_EQ(tt.messages.texts.size(), 1u);
    EXPECT_FALSE(out.dry) << "the ring still holds the bytes";
    EXPECT_TRUE(out.tookBytes) << "the message is something to show";
    EXPECT_EQ(tt.Text(1), "");
    out = schedule.Slice(tt.t);
    EXPECT_TRUE(out.dry);
    EXPECT_EQ(tt.Text(1), "ok");
}

// A slice's outcome as the window's paint timer sees it.
SliceOutcome Took(uint32_t bytes, bool dry) {
    SliceOutcome out;
    out.tookBytes = bytes > 0;
    out.taken = bytes;
    out.dry = dry;
    return out;
}

TEST(ReceiveSchedule, PaintsAreDueWithinAFrameOfAPauseAndOncePerFrameInAFloodOrAStream) {
    struct Case {
        const char* what;
        uint32_t start;       // the clock at the last paint
        int previousBytesAt;  // ms after that paint when bytes came before, or -1
        uint32_t now;         // ms after the paint when this slice runs
        SliceOutcome out;
        uint32_t delay;
    };
    const uint32_t pause = kFrameMs;
    const uint32_t busy = static_cast<uint32_t>(kBusyFrameMs);
    for (const Case& c : {
             Case{"an echo a frame after the last paint", 5000, -1, pause + 5, Took(1, true), 0},
             Case{"an echo right after a paint", 5000, -1, 4, Took(1, true), pause - 4},
             Case{"a screenful after a pause", 5000, -1, pause, Took(4000, true), 0},
             Case{"a reply a frame after other output", 5000, 2, 2 + pause, Took(6, true), 0},
             Case{"a prompt soon after other output", 5000, 2, 10, Took(3, true), kStreamQuietMs},
             Case{"a paced stream's next piece", 5000, 8, 10, Took(184, true), kStreamQuietMs},
             Case{"a paced stream near its frame's end", 5000, 28, 30, Took(184, true), kStreamFrameMs - 30},
             Case{"a flood that goes on", 5000, 9, 10, Took(30000, false), busy - 10},
             Case{"a flood's buffer drained for a moment", 5000, 9, 10, Took(4095, true), kQuietMs},
             Case{"a flood near its frame's end", 5000, busy - 2, busy - 1, Took(4095, true), 1},
             Case{"a flood a frame after the last paint", 5000, busy + 5, busy + 6, Took(30000, false), 0},
             Case{"nothing taken", 5000, 2, 3, Took(0, true), ReceiveSchedule::kNoPaint},
             Case{"an echo across the counter's wrap", 0xFFFFFFF8u, -1, 10, Took(1, true), pause - 10},
         }) {
        TestTerminal tt;
        ReceiveSchedule schedule;
        tt.ticks.Set(c.start);
        schedule.Painted(tt.t.Now());
        if (c.previousBytesAt >= 0) {
            tt.ticks.Set(c.start + static_cast<uint32_t>(c.previousBytesAt));
            schedule.PaintDelay(tt.t.Now(), Took(30000, false));
        }
        tt.ticks.Set(c.start + c.now);
        EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), c.out), c.delay) << c.what;
    }
}

TEST(ReceiveSchedule, TheFirstOutputIsPaintedAtOnce) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), Took(5, true)), 0u);
}

TEST(ReceiveSchedule, APaintPutOffInAFloodComesWhenItStopsOrItsFrameEnds) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    tt.ticks.Set(1000);
    schedule.Painted(tt.t.Now());
    tt.ticks.Advance(5);
    schedule.PaintDelay(tt.t.Now(), Took(30000, false));
    tt.ticks.Advance(1);
    schedule.PaintDelay(tt.t.Now(), Took(4095, true));
    // Bytes came a millisecond ago: look again when the line has been quiet.
    tt.ticks.Advance(1);
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), kQuietMs - 1);
    tt.ticks.Advance(kQuietMs);
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), 0u) << "the flood stopped";
    // Still flowing at the end of the frame: paint all the same.
    schedule.PaintDelay(tt.t.Now(), Took(30000, false));
    tt.ticks.Set(1000 + static_cast<uint32_t>(kBusyFrameMs));
    schedule.PaintDelay(tt.t.Now(), Took(30000, false));
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), 0u) << "the frame is over";
    // A pause's paint is never put off again.
    schedule.Painted(tt.t.Now());
    tt.ticks.Advance(kFrameMs + 1);
    schedule.PaintDelay(tt.t.Now(), Took(2, true));
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), 0u);
}

// A stream in small pieces, each a little after the one before: no paint
// until the stream's frame ends, or the line has been quiet longer than the
// gap between its pieces; the window is told to wait for a quiet line.
TEST(ReceiveSchedule, AStreamIsPaintedAtItsFrameOrOnceItGoesQuiet) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    tt.ticks.Set(1000);
    schedule.Painted(tt.t.Now());
    tt.ticks.Advance(2);
    schedule.PaintDelay(tt.t.Now(), Took(184, true));  // the stream's first piece: after a pause
    for (int piece = 1; piece < 5; ++piece) {
        tt.ticks.Advance(2);
        EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), Took(184, true)), kStreamQuietMs) << piece;
        EXPECT_TRUE(schedule.WaitsForQuiet());
        tt.ticks.Advance(1);
        EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), kStreamQuietMs - 1) << piece << ": not quiet long enough";
    }
    tt.ticks.Advance(kQuietMs);
    EXPECT_NE(schedule.PaintTimerDelay(tt.t.Now()), 0u) << "a gap a flood would end at is still within the stream";
    tt.ticks.Advance(kStreamQuietMs - 1 - kQuietMs);
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), 0u) << "the stream went quiet";
    // Pieces that never leave a quiet gap are painted when the frame ends.
    schedule.Painted(tt.t.Now());
    tt.ticks.Advance(1);
    schedule.PaintDelay(tt.t.Now(), Took(184, true));
    const uint32_t start = tt.ticks.Now() - 1;
    while (tt.ticks.Now() - start < kStreamFrameMs - 2) {
        tt.ticks.Advance(2);
        EXPECT_GT(schedule.PaintDelay(tt.t.Now(), Took(184, true)), 0u);
    }
    tt.ticks.Advance(2);
    EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), Took(184, true)), 0u) << "the frame is over";
    // An echo after a frame's silence is painted at once and waits for nothing.
    schedule.Painted(tt.t.Now());
    tt.ticks.Advance(kFrameMs + 1);
    EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), Took(1, true)), 0u);
    EXPECT_FALSE(schedule.WaitsForQuiet());
}

// Listening waits only inside a trickle or a steady stream: the first bytes
// after a pause, a flood and an empty look are followed by listening at once.
TEST(ReceiveSchedule, ATrickleOrAStreamIsListenedToALittleLater) {
    struct Case {
        const char* what;
        uint32_t gap;  // ms since the bytes before
        SliceOutcome out;
        uint32_t listen;
    };
    SliceOutcome trickle = Took(3, true);
    trickle.trickle = true;
    const uint32_t stream = static_cast<uint32_t>(kStreamListenMs);
    for (const Case& c : {
             Case{"a paced stream's next piece", 2, Took(184, true), stream},
             Case{"a prompt after a frame's silence", kFrameMs, Took(3, true), 0},
             Case{"a flood that goes on", 2, Took(30000, false), 0},
             Case{"a flood's buffer drained for a moment", 2, Took(4095, true), 0},
             Case{"a trickle", 2, trickle, static_cast<uint32_t>(kTrickleBatchMs)},
             Case{"a look that found the line empty", 2, Took(0, true), 0},
         }) {
        TestTerminal tt;
        ReceiveSchedule schedule;
        tt.ticks.Set(1000);
        schedule.Painted(tt.t.Now());
        schedule.PaintDelay(tt.t.Now(), Took(184, true));
        tt.ticks.Advance(c.gap);
        schedule.PaintDelay(tt.t.Now(), c.out);
        EXPECT_EQ(schedule.ListenDelay(c.out), c.listen) << c.what;
    }
    TestTerminal tt;
    ReceiveSchedule schedule;
    EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), Took(1, true)), 0u);
    EXPECT_EQ(schedule.ListenDelay(Took(1, true)), 0u) << "the first output: an echo is followed at once";
}

// A stream taken kStreamListenMs apart is still one stream: the piece each
// listening pause brings does not end the frame (the paint timer, looking
// just before it, finds the line not quiet yet), and the quiet after the
// last piece does.
TEST(ReceiveSchedule, AStreamTakenAfterListeningPausesKeepsItsFrame) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    tt.ticks.Set(1000);
    EXPECT_EQ(schedule.PaintDelay(tt.t.Now(), Took(184, true)), 0u) << "the first piece";
    schedule.Painted(tt.t.Now());
    int paints = 0;
    const uint32_t pieces = 3 * kStreamFrameMs / static_cast<uint32_t>(kStreamListenMs);
    for (uint32_t piece = 0; piece < pieces; ++piece) {
        tt.ticks.Advance(static_cast<uint32_t>(kStreamListenMs));
        const bool timerPaints = schedule.PaintTimerDelay(tt.t.Now()) == 0;
        const bool piecePaints = schedule.PaintDelay(tt.t.Now(), Took(368, true)) == 0;
        if (timerPaints || piecePaints) {
            schedule.Painted(tt.t.Now());
            ++paints;
        }
    }
    EXPECT_LE(paints, 3) << "once per frame, not once per piece";
    tt.ticks.Advance(kStreamQuietMs);
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), 0u) << "the stream went quiet";
}

// The tick counter may step 4 ms at a time: a timer that waited the whole
// quiet counts as quiet though the clock shows less, and one that waited
// less still waits for the rest.
TEST(ReceiveSchedule, ATimerThatWaitedTheQuietPaintsWhateverACoarseClockSays) {
    TestTerminal tt;
    ReceiveSchedule schedule;
    tt.ticks.Set(1000);
    schedule.Painted(tt.t.Now());
    schedule.PaintDelay(tt.t.Now(), Took(184, true));
    tt.ticks.Advance(4);
    ASSERT_EQ(schedule.PaintDelay(tt.t.Now(), Took(184, true)), kStreamQuietMs);
    // The clock has not moved since the piece (it steps 4 ms at a time).
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now(), kStreamQuietMs), 0u);
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now(), kStreamQuietMs - 2), 2u);
    EXPECT_EQ(schedule.PaintTimerDelay(tt.t.Now()), kStreamQuietMs) << "nothing waited: the clock alone";
}

}  // namespace
}  // namespace vex::test

#include <gtest/gtest.h>

#include <thread>

#include "serial/port_polling.h"
#include "serial/rx_ring.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

void SetRing(TerminalState& s, uint32_t tail, uint32_t count) {
    s.RxTail = tail;
    s.RxHead = (tail + count) & kRingMask;
}

TEST(RxRing, FillPercent) {
    struct Row {
        uint32_t count;
        int percent;
    } rows[] = {{0, 0}, {1, 0}, {655, 0}, {656, 1}, {32768, 50}, {65535, 99}};
    TestTerminal tt;
    for (uint32_t tail : {0u, 40000u, 65535u}) {
        for (const Row& r : rows) {
            SetRing(tt.t.st, tail, r.count);
            EXPECT_EQ(RingCount(tt.t.st), r.count);
            EXPECT_EQ(RingFillPercent(tt.t), r.percent) << "tail " << tail << " count " << r.count;
        }
    }
}

TEST(RxRing, PutWrapsAndKeepsOneSlotEmpty) {
    TestTerminal tt;
    TerminalState& s = tt.t.st;
    s.RxHead = 65535;
    s.RxTail = 100;
    EXPECT_TRUE(RingPut(s, 'a'));
    EXPECT_EQ(s.RxRing[65535], 'a');
    EXPECT_EQ(s.RxHead, 0u);

    SetRing(s, 5, 65534);
    EXPECT_TRUE(RingPut(s, 'b'));  // the 65535th byte still fits
    EXPECT_EQ(RingCount(s), 65535u);
    const uint32_t head = s.RxHead;
    EXPECT_FALSE(RingPut(s, 'c'));
    EXPECT_EQ(s.RxHead, head);
    EXPECT_NE(s.RxRing[head], 'c');
}

TEST(PollPort, DrainsTheDriverInOneTick) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.st().CommState.load(), kOnline);
    p.st().RxHead = p.st().RxTail = 65000;  // the copy crosses the wrap
    std::string data;
    for (int i = 0; i < 3000; ++i) data += static_cast<char>('A' + i % 26);
    ASSERT_TRUE(p.pty.Send(data));
    PollPort(p.tt.t);
    ASSERT_EQ(RingCount(p.st()), 3000u);
    std::string ring;
    for (uint32_t i = 0; i < 3000; ++i) ring += static_cast<char>(p.st().RxRing[(65000 + i) & kRingMask]);
    EXPECT_EQ(ring, data);
    EXPECT_EQ(p.dev.QueuedBytes(p.st().CommHandle), 0);
}

TEST(PollPort, FullRingLeavesBytesWithTheDriver) {
    PtyTerminal p;
    p.Open();
    TerminalState& s = p.st();
    SetRing(s, 5, 65535);
    s.RxRing[4] = 'k';
    ASSERT_TRUE(p.pty.Send("0123456789"));
    const uint32_t before = s.LastRxTick;
    p.tt.ticks.Advance(15);
    PollPort(p.tt.t);
    EXPECT_EQ(s.RxHead, 4u);
    EXPECT_EQ(s.RxRing[4], 'k');
    EXPECT_EQ(s.LastRxTick, before);
    EXPECT_EQ(p.dev.QueuedBytes(s.CommHandle), 10);
    // Room made by the pump takes them in order.
    s.RxTail = (s.RxTail + 65535) & kRingMask;
    PollPort(p.tt.t);
    std::string got;
    for (uint32_t i = s.RxTail; i != s.RxHead; i = (i + 1) & kRingMask) got += static_cast<char>(s.RxRing[i]);
    EXPECT_EQ(got, "0123456789");
    EXPECT_EQ(s.CommState.load(), kOnline);
    EXPECT_TRUE(s.CommErrorText.Empty());
}

// A peer sending far more than the ring holds while the pump is held back:
// every byte arrives afterwards, in order.
TEST(PollPort, HeldPumpLosesNothing) {
    PtyTerminal p;
    p.Open();
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('!' + (i * 7) % 90);
    int master = p.pty.master;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) & ~O_NONBLOCK);
    std::thread peer([&] {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t k = write(master, data.data() + done, data.size() - done);
            if (k <= 0) break;
            done += static_cast<size_t>(k);
        }
    });
    TerminalState& s = p.st();
    // Held: polls only, until the ring is full and the peer is blocked.
    for (int i = 0; i < 200 && RingCount(s) < 65535; ++i) {
        PollPort(p.tt.t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(RingCount(s), 65535u);
    std::string got;
    for (int idle = 0; got.size() < data.size() && idle < 2000;) {
        PollPort(p.tt.t);
        if (RingCount(s) == 0) {
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (s.RxTail != s.RxHead) {
            got += static_cast<char>(s.RxRing[s.RxTail]);
            s.RxTail = (s.RxTail + 1) & kRingMask;
        }
    }
    peer.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

TEST(PollPort, ReadsNothingUnlessOnline) {
    PtyTerminal p;
    p.Open();
    ASSERT_TRUE(p.pty.Send("abc"));
    p.st().CommState = kVerifying;
    PollPort(p.tt.t);
    EXPECT_EQ(RingCount(p.st()), 0u);
    p.st().CommState = kOnline;
    PollPort(p.tt.t);
    EXPECT_EQ(RingCount(p.st()), 3u);
}

TEST(RingClear, DiscardsWhatWaits) {
    TestTerminal tt;
    TerminalState& s = tt.t.st;
    SetRing(s, 300, 0);
    tt.Receive(std::string(1000, 'x'));
    RingClear(tt.t);
    EXPECT_EQ(s.RxHead, 300u);
    EXPECT_EQ(s.RxTail, 300u);
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.Text(1), "");
    RingPut(s, 'y');
    EXPECT_EQ(s.RxRing[300], 'y');
}

}  // namespace
}  // namespace vex::test

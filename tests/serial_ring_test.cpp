/*
 * Exercises the receive ring first by itself, then as the target of PollPort. The ring tests pick
 * a start position with EmptyAt and move bytes with Put and Take, so the wrap falls where a case
 * needs it. The polling tests send from the far side of a pty, call PollPort to carry the bytes
 * into the ring, and empty it with TakeAll in place of the pump. Ring positions run from 0 to
 * 65535, and the ring holds at most 65535 bytes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "serial/port_polling.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

// A ring holding count bytes of fill, the oldest at position tail.
void SetRing(ReceiveRing& ring, uint32_t tail, uint32_t count, uint8_t fill = '.') {
    ring.EmptyAt(tail);
    for (uint32_t i = 0; i < count; ++i) ASSERT_TRUE(ring.Put(fill));
}

std::string TakeAll(ReceiveRing& ring) {
    std::string got;
    while (!ring.Empty()) got += static_cast<char>(ring.Take());
    return got;
}

TEST(RxRing, FillPercent) {
    // The percentage is of 65536 and rounds down: 655 bytes are 0.9995 and give 0, 656 are 1.001
    // and give 1, and a full ring reads 99, not 100.
    struct Row {
        uint32_t count;
        int percent;
    } rows[] = {{0, 0}, {1, 0}, {655, 0}, {656, 1}, {32768, 50}, {65535, 99}};
    ReceiveRing ring;
    for (uint32_t tail : {0u, 40000u, 65535u}) {
        for (const Row& r : rows) {
            SetRing(ring, tail, r.count);
            EXPECT_EQ(ring.Fill(), r.count);
            EXPECT_EQ(ring.FillPercent(), r.percent) << "tail " << tail << " count " << r.count;
            EXPECT_EQ(ring.Empty(), r.count == 0);
        }
    }
}

TEST(RxRing, PutWrapsAndKeepsOneSlotEmpty) {
    ReceiveRing ring;
    ring.EmptyAt(65535);
    EXPECT_TRUE(ring.Put('a'));
    EXPECT_EQ(ring.PutPosition(), 0u);
    EXPECT_TRUE(ring.Put('z'));
    EXPECT_EQ(TakeAll(ring), "az");
    EXPECT_EQ(ring.TakePosition(), 1u);

    // The put position lands on 3, as 5 + 65534 wraps. 'b' moves it to 4, and slot 4 has to stay
    // empty: filling it would bring the put position to 5, equal to the take position, which is
    // how an empty ring looks.
    SetRing(ring, 5, 65534);
    EXPECT_TRUE(ring.Put('b'));  // the 65535th byte still fits
    EXPECT_EQ(ring.Fill(), 65535u);
    const uint32_t head = ring.PutPosition();
    EXPECT_FALSE(ring.Put('c'));
    EXPECT_EQ(ring.PutPosition(), head);
    const std::string got = TakeAll(ring);
    EXPECT_EQ(got.size(), 65535u);
    EXPECT_EQ(got.back(), 'b');
}

TEST(PollPort, DrainsTheDriverInOneTick) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    // 536 bytes fit before the end of the ring and the other 2464 go to its start.
    p.term().rx.EmptyAt(65000);  // the copy crosses the wrap
    std::string data;
    for (int i = 0; i < 3000; ++i) data += static_cast<char>('A' + i % 26);
    ASSERT_TRUE(p.pty.Send(data));
    PollPort(p.tt.t);
    ASSERT_EQ(p.term().rx.Fill(), 3000u);
    EXPECT_EQ(TakeAll(p.term().rx), data);
    EXPECT_EQ(p.dev.QueuedBytes(p.term().link.CommHandle), 0);
}

TEST(PollPort, FullRingLeavesBytesWithTheDriver) {
    PtyTerminal p;
    p.Open();
    LinkState& s = p.term().link;
    ReceiveRing& ring = p.term().rx;
    SetRing(ring, 5, 65535, 'k');
    ASSERT_TRUE(p.pty.Send("0123456789"));
    const uint32_t before = s.LastRxTick;
    p.tt.ticks.Advance(15);
    PollPort(p.tt.t);
    EXPECT_EQ(ring.PutPosition(), 4u);
    EXPECT_EQ(ring.Fill(), 65535u);
    EXPECT_EQ(s.LastRxTick, before);
    EXPECT_EQ(p.dev.QueuedBytes(s.CommHandle), 10);
    // Room made by the pump takes them in order, behind what waited.
    const std::string old = TakeAll(ring);
    EXPECT_EQ(old, std::string(65535, 'k'));
    PollPort(p.tt.t);
    EXPECT_EQ(TakeAll(ring), "0123456789");
    EXPECT_EQ(s.CommState.load(), kOnline);
    EXPECT_TRUE(s.CommErrorText.Empty());
}

// A peer sending far more than the ring holds while the pump is held back:
// every byte arrives afterwards, in order.
TEST(PollPort, HeldPumpLosesNothing) {
    PtyTerminal p;
    p.Open();
    std::string data(1 << 20, '\0');
    // The pattern repeats after 90 bytes and 65536 leaves a remainder of 16, so a lost or doubled
    // ring's worth would shift it and show in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('!' + (i * 7) % 90);
    int master = p.pty.master;
    // Blocking writes make the peer wait while the pty is full; a non-blocking one would return -1
    // and end the thread's loop early.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) & ~O_NONBLOCK);
    std::thread peer([&] {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t k = write(master, data.data() + done, data.size() - done);
            if (k <= 0) break;
            done += static_cast<size_t>(k);
        }
    });
    ReceiveRing& ring = p.term().rx;
    // Held: polls only, until the ring is full and the peer is blocked.
    for (int i = 0; i < 200 && ring.Fill() < 65535; ++i) {
        PollPort(p.tt.t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ring.Fill(), 65535u);
    std::string got;
    // Idle counts the rounds that found the ring empty and is not reset, so a lost byte ends the
    // loop instead of hanging it.
    for (int idle = 0; got.size() < data.size() && idle < 2000;) {
        PollPort(p.tt.t);
        if (ring.Empty()) {
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        got += TakeAll(ring);
    }
    peer.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

TEST(PollPort, ReadsNothingUnlessOnline) {
    PtyTerminal p;
    p.Open();
    ASSERT_TRUE(p.pty.Send("abc"));
    p.term().link.CommState = kVerifying;
    PollPort(p.tt.t);
    EXPECT_EQ(p.term().rx.Fill(), 0u);
    p.term().link.CommState = kOnline;
    PollPort(p.tt.t);
    EXPECT_EQ(p.term().rx.Fill(), 3u);
}

TEST(RingClear, DiscardsWhatWaits) {
    TestTerminal tt;
    tt.t.rx.EmptyAt(300);
    tt.Receive(std::string(1000, 'x'));
    tt.t.rx.Clear();
    EXPECT_TRUE(tt.t.rx.Empty());
    // Clear moves the put position back to 300 rather than the take position on to 1300.
    EXPECT_EQ(tt.t.rx.TakePosition(), 300u);
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.Text(1), "");
    tt.t.rx.Put('y');
    EXPECT_EQ(tt.t.rx.TakePosition(), 300u);
    EXPECT_EQ(tt.t.rx.Take(), 'y');
}

}  // namespace
}  // namespace vex::test

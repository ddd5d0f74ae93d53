// Writing to the port: WritePort queues and never waits, the driver takes
// what it has room for, Timer1 hands it the rest, and only a driver that
// takes nothing for the stall bound fails the write.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <string>

#include "serial/serial_port.h"
#include "serial_pty.h"
#include "session/receive/receive_pump.h"
#include "session/status/timers.h"

namespace vex::test {
namespace {

constexpr char kTimedOut[] = "Serial I/O error: WriteFile failed\r(110)  \"Connection timed out\"";

ShortString Str(std::string_view s) {
    ShortString out;
    out.Assign(s);
    return out;
}

std::string Piece(int i, size_t n = 255) {
    std::string s(n, static_cast<char>('a' + i % 26));
    s.back() = '\r';
    return s;
}

// Timer1 ticks over ms of manual time.
void RunTimer1(TestTerminal& tt, uint32_t ms) {
    for (uint32_t done = 0; done < ms;) {
        const uint32_t step = std::min<uint32_t>(15, ms - done);
        tt.ticks.Advance(step);
        done += step;
        Timer1Timer(tt.t);
    }
}

// Gives the pty a moment to make room after the peer read: it moves bytes
// between its two sides on a kernel work queue. A miss costs one round.
void WaitWritable(const TestTerminal& tt, int fd) {
    if (TxWaiting(tt.t) == 0) return;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 100);
}

TEST(WriteStallBound, GrowsOnSlowLines) {
    EXPECT_EQ(WriteStallBoundMs(0), 5000u);
    EXPECT_EQ(WriteStallBoundMs(9600), 5000u);
    EXPECT_EQ(WriteStallBoundMs(2048), 5000u);
    EXPECT_EQ(WriteStallBoundMs(1200), 8533u);
    EXPECT_EQ(WriteStallBoundMs(110), 93090u);
}

// The device never waits: it takes what fits and says how much.
TEST(PosixSerialDevice, WriteTakesWhatFitsWithoutWaiting) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    const int h = p.term().link.CommHandle;
    std::string data;
    for (int i = 0; i < 200000; ++i) data += static_cast<char>(i % 251);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    // Until a call finds the driver full (the pty may still make a little
    // room between calls, as it moves bytes on a kernel work queue).
    uint32_t written = 0;
    bool full = false;
    for (int call = 0; call < 1000 && !full && written < data.size(); ++call) {
        const int64_t took = p.dev.Write(h, bytes + written, static_cast<uint32_t>(data.size()) - written);
        ASSERT_GE(took, 0);
        written += static_cast<uint32_t>(took);
        full = took == 0;
    }
    EXPECT_TRUE(full);
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, data.size());
    const std::string got = p.pty.Received();
    EXPECT_TRUE(got == data.substr(0, written));

    p.pty.CloseMaster();
    EXPECT_EQ(p.dev.Write(h, bytes, 10), -1);
    EXPECT_EQ(p.dev.LastError(), EIO);
}

// A 1200-baud line whose peer takes 128 bytes a second, with the driver
// already full and two kilobytes kept waiting behind it, a reply after each
// piece: bytes wait far longer than the stall bound in all, yet the driver
// keeps taking some, so nothing fails, and every byte arrives once, in order.
TEST(WritePort, SlowPeerGetsEveryByteInOrder) {
    PtyTerminal p;
    p.Open(Line(1200));
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    std::string expected;
    for (int i = 0; TxWaiting(p.tt.t) == 0; ++i) {
        ASSERT_TRUE(WritePort(p.tt.t, Str(Piece(i))));
        expected += Piece(i);
    }
    const int kPieces = 60;
    int next = 0;
    std::string got;
    uint32_t waitingSince = p.tt.ticks.Now();
    uint32_t longestWait = 0;
    for (int round = 0; round < 3000 && (next < kPieces || got.size() < expected.size()); ++round) {
        while (next < kPieces && TxWaiting(p.tt.t) < 2048) {
            ASSERT_TRUE(WritePort(p.tt.t, Str(Piece(next))));
            ASSERT_TRUE(WritePort(p.tt.t, Str("\x06")));
            expected += Piece(next) + "\x06";
            ++next;
        }
        got += p.pty.Take(512);
        WaitWritable(p.tt, p.term().link.CommHandle);
        RunTimer1(p.tt, 4000);
        ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
        if (TxWaiting(p.tt.t) == 0) waitingSince = p.tt.ticks.Now();
        longestWait = std::max(longestWait, p.tt.ticks.Now() - waitingSince);
    }
    got += p.pty.Received();
    EXPECT_EQ(next, kPieces);
    EXPECT_GT(longestWait, 4 * WriteStallBoundMs(1200));
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
}

// A peer that stops reading: writes are taken until the queue is full, then
// refused without closing the port; when the peer reads again all that was
// taken arrives whole and in order.
TEST(WritePort, FullQueueRefusesWithoutFailing) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    std::string sent;
    int writes = 0;
    for (; writes < 1000; ++writes) {
        if (!WritePort(p.tt.t, Str(Piece(writes)))) break;
        sent += Piece(writes);
    }
    ASSERT_LT(writes, 1000);
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());

    std::string got;
    for (int round = 0; round < 1000 && TxWaiting(p.tt.t) > 0; ++round) {
        got += p.pty.Take(4096);
        WaitWritable(p.tt, p.term().link.CommHandle);
        RunTimer1(p.tt, 15);
    }
    got += p.pty.Received();
    EXPECT_EQ(TxWaiting(p.tt.t), 0u);
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
}

// Output held (flow stopped): the write is taken at once; a hold up to the
// bound costs nothing, one beyond it fails as a write failure.
TEST(WritePort, StallFailsOnlyBeyondTheBound) {
    for (const uint32_t held : {5000u, 5015u}) {
        PtyTerminal p;
        p.Open();
        ASSERT_EQ(tcflow(p.term().link.CommHandle, TCOOFF), 0);
        ASSERT_TRUE(WritePort(p.tt.t, Str("held")));
        EXPECT_EQ(TxWaiting(p.tt.t), 4u);
        RunTimer1(p.tt, held);
        if (held <= kMinWriteStallMs) {
            EXPECT_EQ(p.term().link.CommState.load(), kOnline);
            ASSERT_EQ(tcflow(p.term().link.CommHandle, TCOON), 0);
            RunTimer1(p.tt, 15);
            EXPECT_EQ(p.pty.ReceivedAtLeast(4), "held");
        } else {
            EXPECT_EQ(p.term().link.CommState.load(), kOffline);
            EXPECT_EQ(p.term().link.CommHandle.load(), -1);
            EXPECT_FALSE(p.term().link.WriteBusy);
            EXPECT_EQ(TxWaiting(p.tt.t), 0u);
            EXPECT_EQ(p.term().link.CommErrorText.Peek(), kTimedOut);
        }
    }
}

// The answer to an ENQ on a held line waits in the queue; the pump goes on,
// and the stall ends in one message.
TEST(WritePort, HeldReplyEndsInOneMessage) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(tcflow(p.term().link.CommHandle, TCOOFF), 0);
    p.tt.Feed("x\x05y");
    EXPECT_EQ(p.tt.Text(1), "xy");
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    RunTimer1(p.tt, 6000);
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    Timer2Timer(p.tt.t);
    Timer2Timer(p.tt.t);
    ASSERT_EQ(p.tt.messages.texts.size(), 1u);
    EXPECT_EQ(p.tt.messages.texts[0], kTimedOut);
}

// XON/XOFF on a real line discipline: the board's XOFF stops the driver and
// is never read as a byte; a hold far beyond the stall bound keeps the port
// open and says so; the board's XON lets everything out in order.
TEST(WritePort, XoffHoldsThePortOpenUntilXon) {
    PtyTerminal p;
    p.Open(Line(115200, 8, 'n', 1, LineFlow::XonXoff));
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(p.term().link.Line.Flow, LineFlow::XonXoff);
    ASSERT_EQ(write(p.pty.master,
                    "a\x13"
                    "b",
                    3),
              3);
    ASSERT_EQ(WaitForWaiting(p.pty.slave, 2), 2);
    RunTimer1(p.tt, 15);
    ASSERT_TRUE(WritePort(p.tt.t, Str("held")));
    EXPECT_FALSE(LineHeld(p.tt.t, p.tt.t.Now()));
    RunTimer1(p.tt, 10 * kMinWriteStallMs);
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
    EXPECT_TRUE(LineHeld(p.tt.t, p.tt.t.Now()));
    EXPECT_EQ(p.pty.Received(), "");

    ASSERT_EQ(write(p.pty.master, "\x11", 1), 1);
    for (int i = 0; i < 100 && TxWaiting(p.tt.t) > 0; ++i) {
        WaitWritable(p.tt, p.term().link.CommHandle);
        RunTimer1(p.tt, 15);
    }
    EXPECT_EQ(p.pty.ReceivedAtLeast(4), "held");
    EXPECT_FALSE(LineHeld(p.tt.t, p.tt.t.Now()));
    Timer2Timer(p.tt.t);
    EXPECT_EQ(p.tt.Text(1), "ab");  // neither control byte reached the screen
}

// Which stall the bound forgives: a hold by the board's flow control (CTS
// low under RTS/CTS, any stall under XON/XOFF) keeps the port open; with no
// flow control, CTS high, or modem lines that cannot be read, the driver has
// stalled. A hold restarts the bound: the time held does not count once CTS
// rises again.
TEST(WritePort, StallBoundForgivesOnlyAFlowControlHold) {
    struct Row {
        const char* name;
        LineFlow flow;
        bool modemLines;
        bool cts;
        bool staysOpen;
    } rows[] = {
        {"NoFlowControl", LineFlow::None, true, false, false},
        {"RtsCtsWithCtsLow", LineFlow::RtsCts, true, false, true},
        {"RtsCtsWithCtsHigh", LineFlow::RtsCts, true, true, false},
        {"RtsCtsWithoutModemLines", LineFlow::RtsCts, false, false, false},
        {"XonXoff", LineFlow::XonXoff, false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestTerminal tt;
        OpenPort(tt.t, "ttyUSB0", kLineSettings);
        ASSERT_EQ(tt.t.link.CommState.load(), kOnline);
        tt.t.link.Line.Flow = r.flow;
        tt.device.hasModemLines = r.modemLines;
        tt.device.modem.Cts = r.cts;
        tt.device.room = 0;
        ASSERT_TRUE(WritePort(tt.t, Str("held")));
        RunTimer1(tt, 6 * kMinWriteStallMs);
        EXPECT_EQ(tt.t.link.CommState.load(), r.staysOpen ? kOnline : kOffline);
        if (!r.staysOpen) {
            EXPECT_EQ(tt.t.link.CommErrorText.Peek(), "Serial I/O error: WriteFile failed\r(110)  \"fake failure\"");
            continue;
        }
        EXPECT_TRUE(LineHeld(tt.t, tt.t.Now()));
        if (r.flow != LineFlow::RtsCts) continue;
        // CTS rises but the driver still takes nothing: a stall from now on.
        tt.device.modem.Cts = true;
        RunTimer1(tt, kMinWriteStallMs - 15);
        EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
        RunTimer1(tt, 45);
        EXPECT_EQ(tt.t.link.CommState.load(), kOffline);
    }
}

// The queue's rules against a driver with room for a few bytes at a time.
TEST(WritePort, QueueOrderAndFailures) {
    TestTerminal tt;
    tt.GoOnline();
    tt.device.room = 3;
    tt.ticks.Set(2000);
    ASSERT_TRUE(WritePort(tt.t, Str("abcdef")));
    EXPECT_EQ(tt.device.sent, "abc");
    EXPECT_EQ(tt.t.link.LastTxTick, 2000u);
    ASSERT_TRUE(WritePort(tt.t, Str("gh")));
    EXPECT_EQ(TxWaiting(tt.t), 5u);
    EXPECT_TRUE(TxPending(tt.t));

    // Nothing moves while the watcher verifies the port.
    tt.t.link.CommState = kVerifying;
    tt.device.room = 100;
    DrainPort(tt.t);
    EXPECT_EQ(tt.device.sent, "abc");
    EXPECT_FALSE(TxPending(tt.t));
    tt.t.link.CommState = kOnline;
    DrainPort(tt.t);
    EXPECT_EQ(tt.device.sent, "abcdefgh");
    EXPECT_FALSE(TxPending(tt.t));

    // Nor does the time of a check count as a stall.
    tt.device.room = 0;
    ASSERT_TRUE(WritePort(tt.t, Str("ij")));
    tt.t.link.CommState = kVerifying;
    for (int i = 0; i < 1000; ++i) {
        tt.ticks.Advance(15);
        DrainPort(tt.t);
    }
    tt.t.link.CommState = kOnline;
    tt.ticks.Advance(15);
    DrainPort(tt.t);
    EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
    tt.device.room = UINT32_MAX;
    DrainPort(tt.t);
    EXPECT_EQ(tt.device.sent, "abcdefghij");

    // A driver with no room: the queue fills to the byte, and a piece that
    // does not fit whole is refused whole.
    tt.device.room = 0;
    for (uint32_t i = 0; i < kTxQueueSize / 255; ++i) ASSERT_TRUE(WritePort(tt.t, Str(Piece(0))));
    EXPECT_FALSE(WritePort(tt.t, Str(Piece(1))));
    EXPECT_EQ(TxWaiting(tt.t), kTxQueueSize / 255 * 255);
    EXPECT_TRUE(WritePort(tt.t, Str(std::string(kTxQueueSize % 255, 'r'))));
    EXPECT_FALSE(WritePort(tt.t, Str("!")));
    EXPECT_EQ(TxWaiting(tt.t), kTxQueueSize);
    EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
    tt.device.room = UINT32_MAX;
    DrainPort(tt.t);
    EXPECT_EQ(tt.device.sent.size(), 10 + kTxQueueSize);
    EXPECT_EQ(tt.device.sent.substr(tt.device.sent.size() - 2), "rr");
    const std::string before = tt.device.sent;

    // A failed write drops what waits with the line.
    tt.device.room = 0;
    ASSERT_TRUE(WritePort(tt.t, Str("lost")));
    tt.device.failWrites = true;
    DrainPort(tt.t);
    EXPECT_EQ(tt.t.link.CommState.load(), kOffline);
    EXPECT_EQ(TxWaiting(tt.t), 0u);
    EXPECT_EQ(tt.t.link.CommErrorText.Peek(), "Serial I/O error: WriteFile failed\r(5)  \"fake failure\"");
    EXPECT_EQ(tt.device.sent, before);
}

// The queue wraps around its end without reordering.
TEST(ByteQueue, WrapsInOrder) {
    ByteQueue<8> q;
    const uint8_t in[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(q.Push(in, 6));
    q.Pop(5);
    ASSERT_TRUE(q.Push(in + 6, 4));
    EXPECT_FALSE(q.Push(in, 4));
    EXPECT_EQ(q.Size(), 5u);
    std::string out;
    while (!q.Empty()) {
        uint32_t n = 0;
        const uint8_t* f = q.Front(n);
        out.append(reinterpret_cast<const char*>(f), n);
        q.Pop(n);
    }
    EXPECT_EQ(out, std::string("\x06\x07\x08\x09\x0a"));
}

}  // namespace
}  // namespace vex::test

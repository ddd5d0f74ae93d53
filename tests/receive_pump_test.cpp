// The receive pump: the error box, the time budget, ENQ, the ring index wrap,
// and that any byte stream is conserved and never leaves the interpreter stuck.
#include <gtest/gtest.h>

#include <random>

#include "graphics/gfx_filter.h"
#include "serial/serial_port.h"
#include "text/esc_filter.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

TEST(ReceivePump, PendingErrorIsShownBeforeAnyByte) {
    TestTerminal tt;
    tt.Receive(std::string(65535, 'x'));
    tt.t.link.CommErrorText.Set("Serial I/O error: ReadFile failed\r(5)  \"Access is denied\"");
    Timer2Timer(tt.t);
    ASSERT_EQ(tt.messages.texts.size(), 1u);
    EXPECT_EQ(tt.messages.texts[0], "Serial I/O error: ReadFile failed\r(5)  \"Access is denied\"");
    EXPECT_EQ(tt.t.rx.TakePosition(), 0u);
    EXPECT_TRUE(tt.t.link.CommErrorText.Empty());
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.t.rx.TakePosition(), 65535u);
    EXPECT_EQ(tt.messages.texts.size(), 1u);
}

TEST(ReceivePump, BudgetIsTestedBeforeEveryRunOfBytes) {
    TestTerminal tt;
    tt.Receive(std::string(300, 'x'));
    // Every tick read moves time by 10 ms: the start read, then one per run
    // of 64 bytes; the third check finds the 30 ms spent.
    tt.ticks.SetStepPerRead(10);
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.t.rx.Fill(), 300u - 128u);
    // A tick that starts just before the counter wraps still stops after 30 ms.
    tt.ticks.Set(0xFFFFFFF0u);
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.t.rx.Fill(), 300u - 256u);
}

TEST(ReceivePump, RejectedSequenceFinishesEvenPastTheBudget) {
    TestTerminal tt;
    std::string seq = "\x1b[1;2;3;4;5;6;7;8;9Z";  // 20 bytes, rejected on the last
    ASSERT_EQ(seq.size(), 20u);
    tt.Receive(seq.substr(0, 19));
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.Text(1), "");
    // One run fits in this tick; all the rejection releases is drawn in it.
    tt.Receive(seq.substr(19) + "after");
    tt.ticks.SetStepPerRead(20);
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.Text(1), "[1;2;3;4;5;6;7;8;9Zafter");
}

TEST(ReceivePump, EmptiedRingIsRefilledFromThePortWithinTheBudget) {
    TestTerminal tt;
    tt.GoOnline();
    std::string flood;
    for (int i = 0; i < 200000; ++i) flood += static_cast<char>('a' + i % 26);
    tt.device.inbox = flood + "\x05";
    // Time stands still: one tick takes everything the driver holds.
    Timer2Timer(tt.t);
    EXPECT_TRUE(tt.device.inbox.empty());
    EXPECT_EQ(tt.t.rx.Fill(), 0u);
    EXPECT_EQ(tt.device.sent, "\x06");
    // Offline the pump leaves the driver alone.
    tt.t.link.CommState = kOffline;
    tt.device.inbox = "late";
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.device.inbox, "late");
}

TEST(ReceivePump, EnqIsAnsweredOnlyOnline) {
    TestTerminal tt;
    tt.GoOnline();
    tt.Feed("\x05");
    EXPECT_EQ(tt.device.sent, "\x06");
    EXPECT_EQ(tt.t.screen.LastChar, 0);
    EXPECT_EQ(tt.t.screen.CurCol, 1);
    tt.t.link.CommState = kOffline;
    tt.Feed("\x05");
    EXPECT_EQ(tt.device.sent, "\x06");
    EXPECT_TRUE(tt.messages.texts.empty());
}

TEST(ReceivePump, EnqInsideSequenceFollowsItsFate) {
    TestTerminal tt;
    tt.GoOnline();
    tt.Feed(
        "\x1b[\x05"
        "5H");  // ENQ is a final byte: rejected, then answered in place
    EXPECT_EQ(tt.device.sent, "\x06");
    EXPECT_EQ(tt.Text(1), "[5H");
}

TEST(ReceivePump, TheAcksOfOneRunGoOutTogetherInTheirPlaceAmongReplies) {
    TestTerminal tt;
    tt.GoOnline();
    // The cursor report between them keeps its place: ACKs before it first.
    tt.Feed(
        "a\x05"
        "b\x05\x1b[6n\x05"
        "c\x05");
    EXPECT_EQ(tt.device.sent, "\x06\x06\x1b[1;3R\x06\x06");
    EXPECT_EQ(tt.device.writes, 3);
    // More ACKs than one write holds: every one of them, in full writes.
    tt.device.sent.clear();
    tt.device.writes = 0;
    tt.device.inbox = std::string(300, '\x05');
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.device.sent, std::string(300, '\x06'));
    EXPECT_EQ(tt.device.writes, 2);
    // Between runs a reply goes straight out again.
    tt.device.sent.clear();
    tt.t.Reply(ShortString{1, {'!'}});
    EXPECT_EQ(tt.device.sent, "!");
}

// A driver that takes nothing fills the write queue; the ACKs that still
// fit are queued one by one, as answers to single ENQs would be.
TEST(ReceivePump, AcksFillWhatRoomTheWriteQueueHasLeft) {
    TestTerminal tt;
    tt.GoOnline();
    tt.device.room = 0;
    ShortString filler;
    filler.Assign(std::string(200, 'k'));
    while (TxWaiting(tt.t) + filler.len <= kTxQueueSize) ASSERT_TRUE(WritePort(tt.t, filler));
    const uint32_t room = kTxQueueSize - TxWaiting(tt.t);
    ASSERT_GT(room, 0u);
    ASSERT_LT(room, 200u);
    tt.Feed(std::string(room + 5, '\x05'));
    EXPECT_EQ(TxWaiting(tt.t), kTxQueueSize);
}

TEST(ReceivePump, EmptyRingCallsNoFilter) {
    TestTerminal tt;
    tt.ticks.SetStepPerRead(1);
    uint32_t before = tt.ticks.Now();
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.ticks.Now() - before, 2u);  // the start tick and one budget test
    EXPECT_EQ(tt.t.screen.LastChar, 0);
}

TEST(ReceivePump, TailWrapsAtRingEnd) {
    TestTerminal tt;
    tt.t.rx.EmptyAt(65535);
    tt.Receive("xy");
    EXPECT_EQ(tt.t.rx.PutPosition(), 1u);
    Timer2Timer(tt.t);
    EXPECT_EQ(tt.t.rx.TakePosition(), 1u);
    EXPECT_EQ(tt.Text(1), "xy");
}

// Every byte either belongs to an accepted sequence (seen in its PASS trace
// line) or comes out of the filter, in order; nothing stays collected forever.
void ExpectConserved(const std::string& input) {
    TestTerminal tt;
    std::string rebuilt;
    ShortString out;
    for (char c : input) {
        size_t lines = tt.trace.lines.size();
        EscFilter(tt.t, static_cast<uint8_t>(c), out);
        if (tt.trace.lines.size() > lines) {
            ASSERT_EQ(tt.trace.lines.size(), lines + 1) << "one decision per byte";
            const std::string& line = tt.trace.lines.back();
            if (line.compare(8, 11, "PASS: <ESC>") == 0) rebuilt += "\x1b" + line.substr(19);
        }
        rebuilt.append(out.View());
        ASSERT_LE(tt.t.escFilter.EscBuf.len, 250);
    }
    rebuilt.append(tt.t.escFilter.EscBuf.View());
    ASSERT_EQ(rebuilt, input);
}

TEST(EscConservation, AdversarialStreams) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += "\x1b[" + std::string(1, char(b)) + "x";
    for (int b = 0; b < 256; ++b) all += "\x1b" + std::string(1, char(b)) + "y";
    ExpectConserved(all);
    ExpectConserved("\x1b[" + std::string(1000, '9') + "H" + "\x1b[" + std::string(600, ';') + "m");
    ExpectConserved(
        "\x1b\x1b\x1b[\x1b[1\x1b[?\x1b"
        "7\x1b"
        "8\x1b[6n\x1b");
    std::mt19937 rng(1234);
    const char alphabet[] = "\x1b[;?0123456789HJKmhlnrABCDf78DEM\r\n\x05\x10 x";
    for (int round = 0; round < 50; ++round) {
        std::string s;
        for (int i = 0; i < 2000; ++i) {
            s += (rng() % 4 == 0) ? char(rng() % 256) : alphabet[rng() % (sizeof(alphabet) - 1)];
        }
        ExpectConserved(s);
    }
}

// The same through the second stage: what the escape filter passes on is
// either an accepted graphics command (its PASS line gives it back), a line
// feed swallowed after one, or reaches OutputChar, in order.
void ExpectChainConserved(const std::string& input) {
    TestTerminal tt;
    std::string stage1, rebuilt;
    ShortString e, g;
    for (char c : input) {
        EscFilter(tt.t, static_cast<uint8_t>(c), e);
        stage1.append(e.View());
        for (int i = 0; i < e.len; ++i) {
            size_t lines = tt.trace.lines.size();
            bool skipping = tt.t.gfxFilter.GfxSkipLF;
            GfxFilter(tt.t, e.data[i], g);
            if (tt.trace.lines.size() > lines) {
                const std::string& line = tt.trace.lines.back();
                if (line.compare(8, 11, "PASS: <DLE>") == 0) rebuilt += "\x10" + line.substr(19) + "\r";
            }
            if (skipping && e.data[i] == '\n' && !tt.t.gfxFilter.GfxSkipLF) {
                ASSERT_EQ(g.len, 0);
                rebuilt += '\n';
            }
            rebuilt.append(g.View());
            ASSERT_LE(tt.t.gfxFilter.GfxBuf.len, 250);
        }
    }
    rebuilt.append(tt.t.gfxFilter.GfxBuf.View());
    ASSERT_EQ(rebuilt, stage1);
}

TEST(ChainConservation, GraphicsAndEscapesMixed) {
    ExpectChainConserved(
        "\x10LINE 1,2,3,4\r\nab\x10"
        "CLEAR\r\x1b[2J\n\x10PLOT 1\r\x10?\r\n\n\x10\x1b[1mx\r");
    ExpectChainConserved("\x10" + std::string(300, '9') + "\r\x10\x10\x10");
    std::mt19937 rng(4321);
    const char alphabet[] = "\x10\x1b\r\n\x05 ,;.-+eE0123456789LINEPLOTARCFILLCLEARSCROLLINKMOVETODRAWTO?[m";
    for (int round = 0; round < 50; ++round) {
        std::string s;
        for (int i = 0; i < 3000; ++i) {
            s += (rng() % 5 == 0) ? char(rng() % 256) : alphabet[rng() % (sizeof(alphabet) - 1)];
        }
        ExpectChainConserved(s);
    }
}

TEST(ReceivePump, RandomStreamsKeepStateInRange) {
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        TestTerminal tt;
        tt.GoOnline();
        std::string s;
        for (int i = 0; i < 20000; ++i) s += char(rng() % 256);
        tt.Feed(s);
        EXPECT_TRUE(tt.t.rx.Empty());
        EXPECT_GE(tt.t.screen.CurCol, 1);
        EXPECT_LE(tt.t.screen.CurCol, 81);
        EXPECT_GE(tt.t.screen.CurRow, 1);
        EXPECT_LE(tt.t.screen.CurRow, 24);
        EXPECT_GE(tt.t.screen.ScrollTop, 1);
        EXPECT_LT(tt.t.screen.ScrollTop, tt.t.screen.ScrollBottom);
        EXPECT_LE(tt.t.screen.ScrollBottom, 24);
    }
}

}  // namespace
}  // namespace vex::test

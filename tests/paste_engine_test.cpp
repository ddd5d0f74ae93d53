// The paste engine: starting, cancelling, and the pace Timer3 keeps, on a
// manual clock. Each tick runs after the interval the previous one asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/timings.h"
#include "serial/serial_port.h"
#include "terminal_fixture.h"
#include "texttools/paste_engine.h"

namespace vex::test {
namespace {

struct Sent {
    uint32_t at;  // ms after the paste's first tick
    std::string bytes;
};

struct PasteRig {
    PasteRig() { tt.GoOnline(); }

    // One Timer3 tick, after the interval the last one set; what it sent.
    std::string Tick() {
        tt.ticks.Advance(static_cast<uint32_t>(interval));
        const size_t before = tt.device.sent.size();
        interval = Timer3Timer(tt.t, interval);
        return tt.device.sent.substr(before);
    }
    // Runs the clock a millisecond at a time until the paste is over, with a
    // Timer3 tick whenever its interval has passed, the first one now; every
    // tick that sent something. The remote side plays its part at each
    // millisecond, before a tick due then.
    template <typename Remote>
    std::vector<Sent> RunPaste(Remote remote) {
        std::vector<Sent> out;
        uint32_t nextTick = 0;
        for (uint32_t ms = 0; ms < 100000 && tt.t.st.Paste.PastePos != 0; ++ms, tt.ticks.Advance(1)) {
            remote(ms);
            if (ms != nextTick) continue;
            const size_t before = tt.device.sent.size();
            interval = Timer3Timer(tt.t, interval);
            nextTick = ms + static_cast<uint32_t>(interval);
            if (tt.device.sent.size() > before) out.push_back({ms, tt.device.sent.substr(before)});
        }
        return out;
    }
    std::vector<Sent> RunPaste() {
        return RunPaste([](uint32_t) {});
    }
    // The remote side answered something: data, and maybe an escape sequence.
    void Received() { tt.t.st.LastRxTick = tt.ticks.Now(); }
    void Redraws() { tt.Feed("\x1b[K"); }

    TestTerminal tt;
    int32_t interval = kTimer3IdleIntervalMs;
};

std::vector<size_t> Sizes(const std::vector<Sent>& sent) {
    std::vector<size_t> out;
    for (const Sent& s : sent) out.push_back(s.bytes.size());
    return out;
}

TEST(Paste, FirstByteGoesWithinOneTick) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t, "ab"));
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 1);
    EXPECT_EQ(r.tt.t.st.Paste.PasteLen, 2);
    EXPECT_EQ(r.Tick(), "a");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);
    EXPECT_EQ(r.Tick(), "b");
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 0);
    EXPECT_EQ(r.tt.t.st.Paste.PasteLen, 0);
    EXPECT_TRUE(r.tt.t.st.Paste.PasteText.empty());
    EXPECT_EQ(r.tt.t.st.LastPasteChar, 0);
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.interval, kTimer3IdleIntervalMs);
}

// In character mode the byte after a CR waits at least 330 ms, and then for
// 300 ms without received data.
TEST(Paste, AfterACrTheEchoSettles) {
    struct Row {
        int echoAfterCrMs;  // -1: no echo
        uint32_t nextByteAt;
    } rows[] = {{-1, 30 + 330}, {100, 30 + 405}, {330, 30 + 330 + 300}};
    for (const Row& row : rows) {
        PasteRig r;
        ASSERT_TRUE(StartPaste(r.tt.t, "ab\rc"));
        const auto sent = r.RunPaste([&](uint32_t at) {
            r.Redraws();  // an editor redrawing its line: character mode throughout
            if (row.echoAfterCrMs >= 0 && at == 30 + static_cast<uint32_t>(row.echoAfterCrMs)) r.Received();
        });
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[2].bytes, "\r");
        EXPECT_EQ(sent[2].at, 30u);
        EXPECT_EQ(sent[3].bytes, "c");
        EXPECT_EQ(sent[3].at, row.nextByteAt) << row.echoAfterCrMs;
    }
}

// With no escape sequences from the remote side, more than 500 ms after the
// first byte the paste goes a line at a time.
TEST(Paste, LineModeOnceTheRemoteStaysQuiet) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t, "one\ntwo\nthree\nfour\n"));
    const auto sent = r.RunPaste();
    std::vector<std::string> pieces;
    std::vector<uint32_t> times;
    for (const Sent& s : sent) pieces.push_back(s.bytes), times.push_back(s.at);
    EXPECT_EQ(pieces, (std::vector<std::string>{"o", "n", "e", "\r", "t", "w", "o", "\r", "three\r", "four\r"}));
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 15, 30, 45, 375, 390, 405, 420, 750, 785}));
}

// Character mode lasts while the last escape sequence (or the paste's first
// tick) is at most 500 ms old.
TEST(Paste, TheSwitchComesAfter500Ms) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t, "abcd\r"));
    EXPECT_EQ(r.Tick(), "a");
    r.interval = 500;
    EXPECT_EQ(r.Tick(), "b");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);
    r.interval = 1;
    EXPECT_EQ(r.Tick(), "cd\r");
    EXPECT_EQ(r.interval, kPasteLineIntervalMs);
}

// In line mode a line goes only after more than 30 ms of receive quiet.
TEST(Paste, LineModeWaitsForReceiveQuiet) {
    // Line mode from 510 ms on, a tick every 35 ms: 1035, 1070, ...
    struct Row {
        uint32_t lastDataAt, lineAt;
    } rows[] = {{1000, 1035}, {1005, 1070}, {200, 510}};
    for (const Row& row : rows) {
        PasteRig r;
        ASSERT_TRUE(StartPaste(r.tt.t, "x\rline\r"));
        const auto sent = r.RunPaste([&](uint32_t at) {
            if (at <= row.lastDataAt && at % 5 == 0) r.Received();
        });
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2].bytes, "line\r");
        EXPECT_EQ(sent[2].at, row.lineAt) << row.lastDataAt;
    }
}

// A line of 599 characters and its CR leaves in line mode as 255, 255 and
// 90 bytes, the last piece ending with the CR.
TEST(Paste, LongLineGoesInShortStrings) {
    PasteRig r;
    std::string longLine(599, 'L');
    ASSERT_TRUE(StartPaste(r.tt.t, "go\r" + longLine + "\r"));
    // The echo of the first CR holds the next byte until line mode begins.
    const auto sent = r.RunPaste([&](uint32_t at) {
        if (at == 200) r.Received();
    });
    EXPECT_EQ(Sizes(sent), (std::vector<size_t>{1, 1, 1, 255, 255, 90}));
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[5].bytes.back(), '\r');
    EXPECT_EQ(sent[3].bytes + sent[4].bytes + sent[5].bytes, longLine + "\r");
    EXPECT_EQ(r.interval, kPasteLineIntervalMs);
}

TEST(Paste, CancelStopsAtOnceAndKeepsTheLastCr) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t, "a\rb"));
    EXPECT_EQ(r.Tick(), "a");
    EXPECT_EQ(r.Tick(), "\r");
    EXPECT_EQ(r.interval, kPasteAfterCrIntervalMs);
    r.Received();
    CancelPaste(r.tt.t);
    const PasteRecord& p = r.tt.t.st.Paste;
    EXPECT_EQ(p.PastePos, 0);
    EXPECT_EQ(p.PasteLen, 0);
    EXPECT_EQ(p.PasteText.capacity(), std::string().capacity());
    EXPECT_EQ(r.tt.t.st.LastPasteChar, '\r');
    EXPECT_EQ(Timer3Timer(r.tt.t, r.interval), kTimer3IdleIntervalMs);
    EXPECT_EQ(r.tt.device.sent, "a\r");

    // The next paste, 100 ms after the echo, still waits for 300 ms of
    // receive quiet after that CR.
    ASSERT_TRUE(StartPaste(r.tt.t, "c"));
    r.interval = 100;
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);
    std::string got;
    while (got.empty() && r.tt.ticks.Now() - r.tt.t.st.LastRxTick < 1000) got = r.Tick();
    EXPECT_EQ(got, "c");
    EXPECT_EQ(r.tt.ticks.Now() - r.tt.t.st.LastRxTick, 310u);
}

// Offline the paste waits, its interval untouched; the first tick after a
// connection sends its first byte in character mode, however old the last
// escape sequence is.
TEST(Paste, PendingWhileOffline) {
    PasteRig r;
    ClosePort(r.tt.t);
    ASSERT_TRUE(StartPaste(r.tt.t, "hi"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.interval, kTimer3IdleIntervalMs);
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 1);
    r.tt.t.st.LastEscTick = r.tt.ticks.Now() - 60000;
    r.tt.GoOnline();
    EXPECT_EQ(r.Tick(), "h");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);

    // A connection lost in line mode parks the paste at its place, its
    // interval as it was.
    ASSERT_TRUE(StartPaste(r.tt.t, "x\rnext\rlast\rmore\r"));
    r.RunPaste([&](uint32_t) {
        if (r.tt.t.st.Paste.PastePos > 12) r.tt.t.st.CommState = kOffline;
    });
    EXPECT_EQ(r.tt.device.sent, "hx\rnext\rlast\r");  // the new paste replaced the old
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 13);
    EXPECT_EQ(r.interval, kPasteLineIntervalMs);
}

// A failed write leaves the position; the same byte goes once the line is back.
TEST(Paste, FailedAndRefusedWritesAreRetried) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t, "ok"));
    r.tt.device.failWrites = true;
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.tt.t.st.CommState.load(), kOffline);
    EXPECT_FALSE(r.tt.t.st.CommErrorText.Empty());
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 1);
    r.tt.device.failWrites = false;
    r.tt.GoOnline();
    r.tt.t.st.WriteBusy = true;
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 1);
    r.tt.t.st.WriteBusy = false;
    EXPECT_EQ(r.Tick(), "o");
    EXPECT_EQ(r.Tick(), "k");
}

// A piece goes only when the one before has left for the driver; a reply
// made meanwhile goes behind it, before the next piece.
TEST(Paste, NextPieceWaitsForTheLine) {
    PasteRig r;
    const std::string a(200, 'a'), b(200, 'b');
    ASSERT_TRUE(StartPaste(r.tt.t, "x\r" + a + "\r" + b + "\r"));
    int32_t posWhileWaiting = 0;
    uint32_t waitingBefore = 0, waitingAfter = 0;
    r.RunPaste([&](uint32_t at) {
        if (at == 200) r.Received();         // holds the next byte until line mode, at 510
        if (at == 500) r.tt.device.room = 100;  // the driver takes 100 bytes of the first line
        if (at == 700) {
            posWhileWaiting = r.tt.t.st.Paste.PastePos;
            waitingBefore = TxWaiting(r.tt.t);
            r.tt.Feed("\x05");  // the ENQ's answer queues behind the line
            waitingAfter = TxWaiting(r.tt.t);
        }
        if (at == 800) {
            r.tt.device.room = UINT32_MAX;
            DrainPort(r.tt.t);
        }
    });
    EXPECT_EQ(posWhileWaiting, 204);
    EXPECT_EQ(waitingBefore, 101u);
    EXPECT_EQ(waitingAfter, 102u);
    EXPECT_EQ(r.tt.device.sent, "x\r" + a + "\r\x06" + b + "\r");
}

TEST(Paste, EmptySourcesStartNothing) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t, "run"));
    for (const char* text : {"", "   ", " \t\x01\x1b  "}) EXPECT_FALSE(StartPaste(r.tt.t, text));
    r.tt.clipboard.text = "";
    EXPECT_FALSE(PasteFromClipboard(r.tt.t));
    EXPECT_FALSE(PasteFromFile(r.tt.t, "/tmp/vexlume-no-such-file"));
    EXPECT_FALSE(PasteFromFile(r.tt.t, "/tmp"));
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "run");
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 1);
}

TEST(Paste, FromTheClipboard) {
    PasteRig r;
    r.tt.clipboard.text = "ab\r\n\nc";
    ASSERT_TRUE(PasteFromClipboard(r.tt.t));
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "ab\rc");
    r.tt.clipboard.text = "caf\xc3\xa9 \xe2\x82\xac\n";
    ASSERT_TRUE(PasteFromClipboard(r.tt.t));  // replaces the running paste
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "caf\xe9 \x80\r");
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 1);
}

// A middle click: the primary selection, not the clipboard, through the
// same pacing; never offline (it would wait there) nor over a running paste.
TEST(Paste, FromThePrimarySelectionOnlyOnlineAndIdle) {
    PasteRig r;
    r.tt.clipboard.text = "clipboard";
    r.tt.clipboard.selection = "10 PRINT\n";
    ASSERT_TRUE(PasteFromSelection(r.tt.t));
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "10 PRINT\r");
    EXPECT_EQ(r.RunPaste().front().bytes.substr(0, 1), "1");

    r.tt.clipboard.selection = "";
    EXPECT_FALSE(PasteFromSelection(r.tt.t));

    r.tt.clipboard.selection = "second";
    ASSERT_TRUE(StartPaste(r.tt.t, "running"));
    EXPECT_FALSE(PasteFromSelection(r.tt.t));
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "running");
    CancelPaste(r.tt.t);

    r.tt.t.st.CommState = kOffline;
    EXPECT_FALSE(PasteFromSelection(r.tt.t));
    EXPECT_EQ(r.tt.t.st.Paste.PastePos, 0);
}

class TempFile {
public:
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/vexlume-paste-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            for (size_t done = 0; done < content.size();) {
                ssize_t k = write(fd, content.data() + done, content.size() - done);
                if (k <= 0) break;
                done += static_cast<size_t>(k);
            }
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

TEST(Paste, FromATextFile) {
    PasteRig r;
    TempFile f("10 PRINT \"HI\"\t\n20 GOTO 10  ");  // the last line has no line end
    ASSERT_TRUE(PasteFromFile(r.tt.t, f.path));
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "10 PRINT \"HI\"\r20 GOTO 10\r");

    // A binary file chosen by mistake: only what comes before its first NUL.
    TempFile binary(std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + std::string(1 << 20, '\xff'));
    ASSERT_TRUE(PasteFromFile(r.tt.t, binary.path));
    EXPECT_EQ(r.tt.t.st.Paste.PasteText, "\x7f" "ELF\r");

    // A large one: loaded whole, and a cancel gives the memory back at once.
    std::string big;
    for (int i = 0; i < 200000; ++i) big += "10 PRINT \"" + std::to_string(i) + "\"\r\n";
    TempFile large(big);
    ASSERT_TRUE(PasteFromFile(r.tt.t, large.path));
    EXPECT_GT(r.tt.t.st.Paste.PasteLen, 3000000);
    EXPECT_EQ(r.Tick(), "1");
    CancelPaste(r.tt.t);
    EXPECT_EQ(r.tt.t.st.Paste.PasteText.capacity(), std::string().capacity());
    EXPECT_EQ(r.Tick(), "");
}

}  // namespace
}  // namespace vex::test

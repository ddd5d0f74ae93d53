// The paste engine: starting, cancelling, and the pace Timer3 keeps, on a
// manual clock. Each tick runs after the interval the previous one asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "base/timings.h"
#include "serial/serial_port.h"
#include "session/status/timers.h"
#include "terminal_fixture.h"
#include "texttools/paste_engine.h"

namespace vex::test {
namespace {

struct Sent {
    uint32_t at;  // ms after the paste's first tick
    std::string bytes;
};

struct PasteRig {
    // A board that has never sent an escape sequence: only what a test
    // feeds sets the character-mode window.
    PasteRig() {
        tt.GoOnline();
        tt.t.escFilter.Restart(tt.ticks.Now() - 60000);
    }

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
        for (uint32_t ms = 0; ms < 100000 && tt.t.paste.PastePos != 0; ++ms, tt.ticks.Advance(1)) {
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
    void Received() {
        tt.t.link.LastRxTick = tt.ticks.Now();
        ++tt.t.link.RxReads;
    }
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
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "ab"));
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
    EXPECT_EQ(r.tt.t.paste.PasteLen, 2);
    EXPECT_EQ(r.Tick(), "a");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);
    EXPECT_EQ(r.Tick(), "b");
    EXPECT_EQ(r.tt.t.paste.PastePos, 0);
    EXPECT_EQ(r.tt.t.paste.PasteLen, 0);
    EXPECT_TRUE(r.tt.t.paste.PasteText.empty());
    EXPECT_EQ(r.tt.t.paste.LastPasteChar, 0);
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
        ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "ab\rc"));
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
// first byte the paste goes a line at a time. This remote answers nothing at
// all: each line goes a second after the one before.
TEST(Paste, LineModeOnceTheRemoteStaysQuiet) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "one\ntwo\nthree\nfour\n"));
    const auto sent = r.RunPaste();
    std::vector<std::string> pieces;
    std::vector<uint32_t> times;
    for (const Sent& s : sent) pieces.push_back(s.bytes), times.push_back(s.at);
    EXPECT_EQ(pieces, (std::vector<std::string>{"o", "n", "e", "\r", "t", "w", "o", "\r", "three\r", "four\r"}));
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 15, 30, 45, 375, 390, 405, 420, 1450, 2465}));
}

// Character mode lasts while the last escape sequence (or the paste's first
// tick) is at most 500 ms old.
TEST(Paste, TheSwitchComesAfter500Ms) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "abcd\r"));
    EXPECT_EQ(r.Tick(), "a");
    r.interval = 500;
    EXPECT_EQ(r.Tick(), "b");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);
    r.Received();  // the echo of b
    r.interval = 31;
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
        ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "x\rline\r"));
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
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "go\r" + longLine + "\r"));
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
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "a\rb"));
    EXPECT_EQ(r.Tick(), "a");
    EXPECT_EQ(r.Tick(), "\r");
    EXPECT_EQ(r.interval, kPasteAfterCrIntervalMs);
    r.Received();
    CancelPaste(r.tt.t.paste);
    const PasteState& p = r.tt.t.paste;
    EXPECT_EQ(p.PastePos, 0);
    EXPECT_EQ(p.PasteLen, 0);
    EXPECT_EQ(p.PasteText.capacity(), std::string().capacity());
    EXPECT_EQ(r.tt.t.paste.LastPasteChar, '\r');
    EXPECT_EQ(Timer3Timer(r.tt.t, r.interval), kTimer3IdleIntervalMs);
    EXPECT_EQ(r.tt.device.sent, "a\r");

    // The next paste, 100 ms after the echo, still waits for 300 ms of
    // receive quiet after that CR.
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "c"));
    r.interval = 100;
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);
    std::string got;
    while (got.empty() && r.tt.ticks.Now() - r.tt.t.link.LastRxTick < 1000) got = r.Tick();
    EXPECT_EQ(got, "c");
    EXPECT_EQ(r.tt.ticks.Now() - r.tt.t.link.LastRxTick, 310u);
}

// Offline the paste waits, its interval untouched; the first tick after a
// connection sends its first byte in character mode, however old the last
// escape sequence is.
TEST(Paste, PendingWhileOffline) {
    PasteRig r;
    ClosePort(r.tt.t);
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "hi"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.interval, kTimer3IdleIntervalMs);
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
    r.tt.t.escFilter.Restart(r.tt.ticks.Now() - 60000);
    r.tt.GoOnline();
    EXPECT_EQ(r.Tick(), "h");
    EXPECT_EQ(r.interval, kPasteCharIntervalMs);

    // A connection lost in line mode parks the paste at its place, its
    // interval as it was.
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "x\rnext\rlast\rmore\r"));
    r.RunPaste([&](uint32_t) {
        if (r.tt.t.paste.PastePos > 12) r.tt.t.link.CommState = kOffline;
    });
    EXPECT_EQ(r.tt.device.sent, "hx\rnext\rlast\r");  // the new paste replaced the old
    EXPECT_EQ(r.tt.t.paste.PastePos, 13);
    EXPECT_EQ(r.interval, kPasteLineIntervalMs);
}

// A failed write leaves the position; the same byte goes once the line is back.
TEST(Paste, FailedAndRefusedWritesAreRetried) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "ok"));
    r.tt.device.failWrites = true;
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.tt.t.link.CommState.load(), kOffline);
    EXPECT_FALSE(r.tt.t.link.CommErrorText.Empty());
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
    r.tt.device.failWrites = false;
    r.tt.GoOnline();
    r.tt.t.link.WriteBusy = true;
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
    r.tt.t.link.WriteBusy = false;
    EXPECT_EQ(r.Tick(), "o");
    EXPECT_EQ(r.Tick(), "k");
}

// A piece goes only when the one before has left for the driver; a reply
// made meanwhile goes behind it, before the next piece.
TEST(Paste, NextPieceWaitsForTheLine) {
    PasteRig r;
    const std::string a(200, 'a'), b(200, 'b');
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "x\r" + a + "\r" + b + "\r"));
    int32_t posWhileWaiting = 0;
    uint32_t waitingBefore = 0, waitingAfter = 0;
    r.RunPaste([&](uint32_t at) {
        if (at == 200) r.Received();            // holds the next byte until line mode, at 510
        if (at == 500) r.tt.device.room = 100;  // the driver takes 100 bytes of the first line
        if (at == 700) {
            posWhileWaiting = r.tt.t.paste.PastePos;
            waitingBefore = TxWaiting(r.tt.t);
            r.tt.Feed("\x05");  // the ENQ's answer queues behind the line
            waitingAfter = TxWaiting(r.tt.t);
        }
        if (at == 800) {
            r.tt.device.room = UINT32_MAX;
            DrainPort(r.tt.t);
        }
    });
    EXPECT_EQ(posWhileWaiting, 3);  // the paste is past the line only once the driver has it all
    EXPECT_EQ(waitingBefore, 101u);
    EXPECT_EQ(waitingAfter, 102u);
    EXPECT_EQ(r.tt.device.sent, "x\r" + a + "\r\x06" + b + "\r");
}

// Two line editors of the kind most boards have, a millisecond at a time:
// what the paste sends lands in the board's input FIFO, or is lost when the
// FIFO is full; it takes a character every charUs, echoes it (a redrawing
// editor with ESC [ K behind), and after a CR stays busy and silent for
// busyMs before it prints a plain prompt, "> ", with no escape in it.
struct BoardSpec {
    size_t fifo;
    uint32_t charUs;
    uint32_t busyMs;
    bool redraws;
};

struct Board {
    explicit Board(const BoardSpec& s) : fifo(s.fifo), charUs(s.charUs), busyMs(s.busyMs), redraws(s.redraws) {}
    size_t fifo;
    uint32_t charUs;
    uint32_t busyMs;
    bool redraws;

    size_t seen = 0;
    std::deque<char> in;
    uint64_t freeAtUs = 0;
    bool promptDue = false;
    std::string line;
    std::vector<std::string> stored;
    uint32_t lost = 0;

    void Step(PasteRig& r, uint32_t ms) {
        const std::string& sent = r.tt.device.sent;
        for (; seen < sent.size(); ++seen) {
            if (in.size() < fifo)
                in.push_back(sent[seen]);
            else
                ++lost;
        }
        const uint64_t nowUs = uint64_t{ms} * 1000;
        if (freeAtUs < nowUs && in.empty() && !promptDue) freeAtUs = nowUs;
        bool prompted = false, echoed = false;
        while (freeAtUs <= nowUs && (promptDue || !in.empty())) {
            if (promptDue) {
                promptDue = false;
                prompted = true;
                continue;
            }
            const char c = in.front();
            in.pop_front();
            freeAtUs += charUs;
            if (c != '\r') {
                echoed = true;  // the character, and the line redrawn
                line += c;
                continue;
            }
            prompted = true;  // CR LF: no redraw
            stored.push_back(line);
            line.clear();
            freeAtUs += uint64_t{busyMs} * 1000;
            promptDue = true;
        }
        if (prompted || echoed) r.Received();
        if (echoed && redraws) r.Redraws();
    }
};

std::string Program(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) + " OF THE PROGRAM\": X = X + 1\r";
    return text;
}

struct BoardCase {
    const char* name;
    BoardSpec board;
    bool wholeLines;  // line mode takes over
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class PasteIntoABoard : public ::testing::TestWithParam<BoardCase> {};

// A 40-line program reaches each board whole: the redrawing one with a
// 16-byte FIFO stays in character mode although its prompt is plain, the
// quiet one gets whole lines only as fast as it answers them.
TEST_P(PasteIntoABoard, StoresEveryLineAndLosesNothing) {
    PasteRig r;
    Board board(GetParam().board);
    const std::string text = Program(40);
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, text));
    const auto sent = r.RunPaste([&](uint32_t ms) { board.Step(r, ms); });
    EXPECT_EQ(r.tt.t.paste.PastePos, 0);
    for (uint32_t ms = 0; ms < 2000; ++ms) board.Step(r, 200000 + ms);
    EXPECT_EQ(board.lost, 0u);
    ASSERT_EQ(board.stored.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(board.stored[i] + "\r", Program(i + 1).substr(Program(i).size()));
    const size_t longest = std::max_element(sent.begin(), sent.end(), [](const Sent& a, const Sent& b) {
                               return a.bytes.size() < b.bytes.size();
                           })->bytes.size();
    EXPECT_EQ(longest > 1, GetParam().wholeLines) << longest;
}

INSTANTIATE_TEST_SUITE_P(Boards, PasteIntoABoard,
                         ::testing::Values(BoardCase{"RedrawingWith16ByteFifo", {16, 4000, 200, true}, false},
                                           BoardCase{"QuietWith300ByteFifo", {300, 200, 100, false}, true}),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

// The mode of a line's first byte is judged when the CR before it went out:
// a redraw within the half second before it keeps the next line in
// character mode, whatever the busy time and the plain prompt take after.
TEST(Paste, ALineAfterAPlainPromptStaysInCharacterMode) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "ab\rcd\r"));
    std::vector<uint32_t> crAt;
    const auto sent = r.RunPaste([&](uint32_t ms) {
        const std::string& out = r.tt.device.sent;
        if (!out.empty() && out.back() != '\r' && ms % 15 == 4) r.Redraws();  // the echo of each character
        if (!out.empty() && out.back() == '\r' &&
            crAt.size() < static_cast<size_t>(std::count(out.begin(), out.end(), '\r')))
            crAt.push_back(ms);
        if (!crAt.empty() && ms == crAt.back() + 200) r.Received();  // "> " after the busy time
    });
    EXPECT_EQ(Sizes(sent), (std::vector<size_t>{1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_GE(sent[3].at, sent[2].at + 200 + kPasteEchoQuietMs);  // and only after the echo quiet
    EXPECT_GT(sent[3].at - sent[2].at, kPasteCharModeWindowMs);
}

// In line mode the next piece waits for the board's answer to the one
// before and 30 ms of quiet after it, or a whole second of silence; what the
// answer says (an error, garbage) does not matter, and a flood holds the
// paste until it stops.
struct AnswerCase {
    const char* name;
    int from, to;       // the board sends a byte every ms from..to after a piece; from < 0: nothing
    uint32_t earliest;  // the next piece, at the earliest, after the one before
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class LineModeAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(LineModeAnswer, NextPieceWaitsForIt) {
    const AnswerCase& c = GetParam();
    PasteRig r;
    // A long first line: character mode ends within it.
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, std::string(40, 'a') + "\r10 A\r20 B\r30 C\r"));
    size_t seen = 0;
    uint32_t lastSent = 0;
    const auto sent = r.RunPaste([&](uint32_t ms) {
        if (r.tt.device.sent.size() != seen) {
            seen = r.tt.device.sent.size();
            lastSent = ms - 1;
        }
        const int since = static_cast<int>(ms - lastSent);
        if (seen > 0 && c.from >= 0 && since >= c.from && since <= c.to) r.Received();
    });
    size_t firstWhole = 0;
    while (firstWhole < sent.size() && sent[firstWhole].bytes.size() == 1) ++firstWhole;
    ASSERT_LT(firstWhole + 3, sent.size() + 1);
    EXPECT_EQ(sent.back().bytes, "30 C\r");
    for (size_t i = firstWhole + 1; i < sent.size(); ++i) {
        const uint32_t gap = sent[i].at - sent[i - 1].at;
        EXPECT_GE(gap, c.earliest) << i;
        EXPECT_LT(gap, c.earliest + kPasteLineIntervalMs) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LineModeAnswer,
                         ::testing::Values(AnswerCase{"EchoAtOnce", 1, 5, 5 + kPasteLineQuietMs + 1},
                                           AnswerCase{"SilentWhileBusyThenPrompt", 700, 702,
                                                      702 + kPasteLineQuietMs + 1},
                                           AnswerCase{"AnErrorForEveryLine", 2, 20, 20 + kPasteLineQuietMs + 1},
                                           AnswerCase{"FloodForTwoSeconds", 0, 2000, 2000 + kPasteLineQuietMs + 1},
                                           AnswerCase{"NoAnswerAtAll", -1, -1, kPasteSilentBoardMs}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

// The driver stops taking bytes halfway through a line; the stall bound
// closes the port. The paste had not moved past the line, and goes back to
// its first byte that did not leave: after a reconnect the board gets the
// rest of the line, then the next, every byte once. The trace says what
// the closed port's queue still held.
TEST(Paste, AStallKeepsItsBytes) {
    PasteRig r;
    const std::string text = std::string(40, 'a') + "\r" + "10 PRINT \"LINE 10\"\r20 PRINT \"LINE 20\"\r";
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, text));
    bool stalled = false, reopened = false;
    size_t echoed = 0;
    r.RunPaste([&](uint32_t ms) {
        if (r.tt.device.sent.size() != echoed) {
            echoed = r.tt.device.sent.size();
            r.Received();
        }
        if (!stalled && r.tt.device.sent.size() > 41) {
            stalled = true;
            r.tt.device.room = 7;  // the driver takes seven bytes of the next piece, then nothing
        }
        if (ms % 15 == 0) Timer1Timer(r.tt.t);  // hands the driver what waits; fails it at the stall bound
        if (stalled && !reopened && r.tt.t.link.CommState.load() == kOffline) {
            reopened = true;
            r.tt.device.room = UINT32_MAX;
            r.tt.GoOnline();
        }
    });
    EXPECT_TRUE(reopened);
    EXPECT_EQ(r.tt.device.sent, text);
    ASSERT_FALSE(r.tt.trace.lines.empty());
    EXPECT_EQ(r.tt.trace.lines.back(), "NOTE: 12 bytes not sent: the port closed");
}

// A paste whose last piece is dropped with the queue is not over: it sends
// that piece again once the port is back. A user's disconnect is such a drop.
TEST(Paste, TheLastPieceIsResentAfterADrop) {
    PasteRig r;
    r.tt.device.room = 0;
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "go"));
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(TxWaiting(r.tt.t), 1u);
    r.tt.device.room = UINT32_MAX;
    ClosePort(r.tt.t);
    EXPECT_EQ(r.tt.trace.lines.back(), "NOTE: 1 byte not sent: the port closed");
    EXPECT_EQ(r.Tick(), "");
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
    r.tt.GoOnline();
    EXPECT_EQ(r.Tick(), "g");
    EXPECT_EQ(r.Tick(), "o");
    EXPECT_EQ(r.tt.t.paste.PastePos, 0);

    // The watcher's thread closes a port with only CommState and the
    // handle; the next Timer1 tick drops what still waits, and says so.
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "xyz"));
    r.tt.device.room = 0;
    EXPECT_EQ(r.Tick(), "");
    r.tt.t.link.CommState = kOffline;
    Timer1Timer(r.tt.t);
    EXPECT_EQ(TxWaiting(r.tt.t), 0u);
    EXPECT_EQ(r.tt.trace.lines.back(), "NOTE: 1 byte not sent: the port closed");
    r.tt.device.room = UINT32_MAX;
    r.tt.GoOnline();
    EXPECT_EQ(r.Tick(), "x");
}

TEST(Paste, EmptySourcesStartNothing) {
    PasteRig r;
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "run"));
    for (const char* text : {"", "   ", " \t\x01\x1b  "})
        EXPECT_FALSE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, text));
    r.tt.clipboard.text = "";
    EXPECT_FALSE(PasteFromClipboard(r.tt.t.paste, r.tt.t.pasteOptions, *r.tt.t.io.clipboard));
    EXPECT_FALSE(PasteFromFile(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.log, r.tt.t.io, "/tmp/vexlume-no-such-file"));
    EXPECT_FALSE(PasteFromFile(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.log, r.tt.t.io, "/tmp"));
    EXPECT_EQ(r.tt.t.paste.PasteText, "run");
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
}

TEST(Paste, FromTheClipboard) {
    PasteRig r;
    r.tt.clipboard.text = "ab\r\n\nc";
    ASSERT_TRUE(PasteFromClipboard(r.tt.t.paste, r.tt.t.pasteOptions, *r.tt.t.io.clipboard));
    EXPECT_EQ(r.tt.t.paste.PasteText, "ab\rc");
    r.tt.clipboard.text = "caf\xc3\xa9 \xe2\x82\xac\n";
    ASSERT_TRUE(
        PasteFromClipboard(r.tt.t.paste, r.tt.t.pasteOptions, *r.tt.t.io.clipboard));  // replaces the running paste
    EXPECT_EQ(r.tt.t.paste.PasteText, "caf\xe9 \x80\r");
    EXPECT_EQ(r.tt.t.paste.PastePos, 1);
}

// A middle click: the primary selection, not the clipboard, through the
// same pacing; never offline (it would wait there) nor over a running paste.
TEST(Paste, FromThePrimarySelectionOnlyOnlineAndIdle) {
    PasteRig r;
    r.tt.clipboard.text = "clipboard";
    r.tt.clipboard.selection = "10 PRINT\n";
    ASSERT_TRUE(PasteFromSelection(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.link, *r.tt.t.io.clipboard));
    EXPECT_EQ(r.tt.t.paste.PasteText, "10 PRINT\r");
    EXPECT_EQ(r.RunPaste().front().bytes.substr(0, 1), "1");

    r.tt.clipboard.selection = "";
    EXPECT_FALSE(PasteFromSelection(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.link, *r.tt.t.io.clipboard));

    r.tt.clipboard.selection = "second";
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "running"));
    EXPECT_FALSE(PasteFromSelection(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.link, *r.tt.t.io.clipboard));
    EXPECT_EQ(r.tt.t.paste.PasteText, "running");
    CancelPaste(r.tt.t.paste);

    r.tt.t.link.CommState = kOffline;
    EXPECT_FALSE(PasteFromSelection(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.link, *r.tt.t.io.clipboard));
    EXPECT_EQ(r.tt.t.paste.PastePos, 0);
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
    ASSERT_TRUE(PasteFromFile(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.log, r.tt.t.io, f.path));
    EXPECT_EQ(r.tt.t.paste.PasteText, "10 PRINT \"HI\"\r20 GOTO 10\r");

    // A binary file chosen by mistake: only what comes before its first NUL.
    TempFile binary(std::string("\x7f"
                                "ELF\x02\x01\x01\0\0\0",
                                10) +
                    std::string(1 << 20, '\xff'));
    ASSERT_TRUE(PasteFromFile(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.log, r.tt.t.io, binary.path));
    EXPECT_EQ(r.tt.t.paste.PasteText,
              "\x7f"
              "ELF\r");

    // A large one: loaded whole, and a cancel gives the memory back at once.
    std::string big;
    for (int i = 0; i < 200000; ++i) big += "10 PRINT \"" + std::to_string(i) + "\"\r\n";
    TempFile large(big);
    ASSERT_TRUE(PasteFromFile(r.tt.t.paste, r.tt.t.pasteOptions, r.tt.t.log, r.tt.t.io, large.path));
    EXPECT_GT(r.tt.t.paste.PasteLen, 3000000);
    EXPECT_EQ(r.Tick(), "1");
    CancelPaste(r.tt.t.paste);
    EXPECT_EQ(r.tt.t.paste.PasteText.capacity(), std::string().capacity());
    EXPECT_EQ(r.Tick(), "");
}

}  // namespace
}  // namespace vex::test

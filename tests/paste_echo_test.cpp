// The paste paced by the board's echo: the boards of the board table played
// a millisecond at a time on the manual tick, through the fake port, the
// port tap and the pump, as the window runs them; and the echo matching
// rule on the bytes a board sends back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/timings.h"
#include "e2e/board_sim.h"
#include "param_name.h"
#include "session/receive/receive_pump.h"
#include "terminal_fixture.h"
#include "texttools/paste_echo.h"
#include "texttools/paste_engine.h"

namespace vex::test {
namespace {

std::string Program(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) + " OF THE PROGRAM\": X = X + 1\r";
    return text;
}

// A terminal wired to a simulated board: what the port sends reaches the
// board, what the board prints waits in the port to be read.
struct BoardRig {
    explicit BoardRig(const BoardSpec& row, bool echoTap = true) : board(row, uint64_t{tt.ticks.Now()} * 1000) {
        tt.GoOnline();
        tt.t.escFilter.Restart(tt.ticks.Now() - 60000);
        if (echoTap) tap = std::make_unique<PasteEchoTap>(tt.t.tap, tt.t.paste, *tt.t.io.ticks);
    }

    // Runs until the paste is over (and a little longer, so the board
    // stores its last line); the milliseconds the paste took.
    uint32_t Paste(const std::string& text, uint32_t limitMs = 600000) {
        EXPECT_TRUE(StartPaste(tt.t.paste, tt.t.pasteOptions, text));
        const uint32_t start = tt.ticks.Now();
        uint32_t nextTick = start;
        int32_t interval = kTimer3IdleIntervalMs;
        uint32_t end = 0;
        for (uint32_t ms = 0; ms < limitMs; ++ms, tt.ticks.Advance(1)) {
            Step();
            if (tt.t.paste.PastePos != 0 && tt.ticks.Now() == nextTick) {
                interval = Timer3Timer(tt.t, interval);
                nextTick = tt.ticks.Now() + static_cast<uint32_t>(interval);
            }
            if (tt.t.paste.PastePos == 0 && end == 0) end = tt.ticks.Now();
            if (end != 0 && tt.ticks.Now() - end > 2000) break;
        }
        return end - start;
    }
    // One millisecond of the board and of the window's receiving side.
    void Step() {
        const uint64_t nowUs = uint64_t{tt.ticks.Now()} * 1000;
        for (; seen < tt.device.sent.size(); ++seen) board.Arrive(static_cast<uint8_t>(tt.device.sent[seen]), nowUs);
        std::string out;
        board.Run(nowUs, out);
        tt.device.inbox += out;
        Timer2Timer(tt.t);  // polls the port: the tap hands the echo over
        PasteEchoStep(tt.t);
    }

    TestTerminal tt;
    BoardSim board;
    std::unique_ptr<PasteEchoTap> tap;
    size_t seen = 0;
};

std::vector<std::string> Lines(const std::string& program) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = program.find('\n', from)) != std::string::npos; from = nl + 1)
        out.push_back(program.substr(from, nl - from));
    return out;
}

struct BoardCase {
    const char* board;
    int lines;
    int32_t window;  // the paste's window
    bool paced;      // within 1.25 times the board's fastest time
    const char* summaryEnd;
};

class PasteByEcho : public ::testing::TestWithParam<BoardCase> {};

// Every board stores every line exactly and loses nothing, within 1.25
// times the fastest lossless time it allows (the fast one answers in a
// millisecond, below what a window's ticks resolve; the one without echo
// gets the plain pace), and the summary says what the echo showed.
TEST_P(PasteByEcho, StoresEveryLineWithinTheBoardsPace) {
    const BoardCase& c = GetParam();
    const BoardSpec* row = FindBoard(c.board);
    ASSERT_NE(row, nullptr);
    BoardRig r(*row);
    r.tt.t.pasteOptions.Window = c.window;
    const std::string text = Program(c.lines);
    const uint32_t ms = r.Paste(text);
    EXPECT_EQ(r.board.Lost(), 0u);
    const std::vector<std::string> stored = Lines(r.board.Program());
    ASSERT_EQ(stored.size(), static_cast<size_t>(c.lines));
    for (int i = 0; i < c.lines; ++i) EXPECT_EQ(stored[i] + "\r", Program(i + 1).substr(Program(i).size())) << i;
    const double ratio = static_cast<double>(r.board.BusyUs()) / static_cast<double>(r.board.FastestUs());
    if (c.paced) {
        EXPECT_LE(ratio, 1.25) << ms << " ms";
    }
    const std::string& summary = r.tt.t.paste.Summary;
    EXPECT_EQ(summary.substr(0, 17 + std::to_string(c.lines).size()),
              "pasted " + std::to_string(c.lines) + " lines in ");
    EXPECT_EQ(summary.substr(summary.find(';')), c.summaryEnd);
}

INSTANTIATE_TEST_SUITE_P(Boards, PasteByEcho,
                         ::testing::Values(BoardCase{"tokeniser", 40, 16, true, "; all echoed as sent"},
                                           BoardCase{"editor", 30, 16, true, "; all echoed as sent"},
                                           BoardCase{"ok", 40, 16, true, "; all echoed as sent"},
                                           BoardCase{"late", 40, 16, true, "; all echoed as sent"},
                                           BoardCase{"xoff", 40, 16, true, "; all echoed as sent"},
                                           BoardCase{"classic", 110, 16, true, "; all echoed as sent"},
                                           BoardCase{"plain", 20, 16, true, "; all echoed as sent"},
                                           BoardCase{"quiet", 40, 16, true, "; all echoed as sent"},
                                           BoardCase{"fast", 40, 16, false, "; all echoed as sent"},
                                           BoardCase{"lister", 40, 16, true, "; all echoed as sent"},
                                           BoardCase{"tiny", 20, 8, true, "; all echoed as sent"},
                                           BoardCase{"noecho", 20, 16, false, "; no echo to check it by"}),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return ParamName(i.param.board); });

// The board with a smaller FIFO than the default window loses with it:
// the window is the user's to set for such a board.
TEST(PasteByEcho, AFifoSmallerThanTheWindowLoses) {
    BoardRig r(*FindBoard("tiny"));
    r.Paste(Program(5));
    EXPECT_GT(r.board.Lost(), 0u);
}

// One byte of line 12 arrives changed and line 20 is refused: the summary
// names line 12 as different, and line 20 as refused, not as different.
TEST(PasteByEcho, TheSummaryNamesTheLinesThatCameBackDifferent) {
    BoardRig r(*FindBoard("noisy"));
    r.Paste(Program(24));
    EXPECT_EQ(r.board.Lost(), 0u);
    const std::string& summary = r.tt.t.paste.Summary;
    EXPECT_NE(summary.find("; 1 line came back different: 12; 1 refused by the board: 20"), std::string::npos)
        << summary;
    ASSERT_FALSE(r.tt.trace.lines.empty());
    EXPECT_EQ(r.tt.trace.lines.back(), "NOTE: " + summary);
}

// A board that echoes at once and takes a millisecond a line gets the
// program at least as fast as the plain pace gave it.
TEST(PasteByEcho, AFastBoardIsNotSlowerThanThePlainPace) {
    BoardRig echo(*FindBoard("fast"));
    BoardRig plain(*FindBoard("fast"), false);
    const uint32_t byEcho = echo.Paste(Program(60));
    const uint32_t byPlainPace = plain.Paste(Program(60));
    EXPECT_EQ(echo.board.Lines(), 60u);
    EXPECT_EQ(plain.board.Lines(), 60u);
    EXPECT_LE(byEcho, byPlainPace);
}

// The tab count from the text before it was normalised.
TEST(PasteByEcho, TheSummaryCountsTheTabsRemoved) {
    BoardRig r(*FindBoard("fast"));
    r.Paste("10 PRINT\t\"A\"\t\r20 END\t\r");
    EXPECT_EQ(r.tt.t.paste.Summary.substr(r.tt.t.paste.Summary.find(';')), "; all echoed as sent; 3 tabs removed");
}

// The caption's progress: lines done of all, a bar, the time left at the
// pace so far; then the summary for a while, then nothing.
TEST(PasteByEcho, ProgressThenSummaryInTheCaption) {
    BoardRig r(*FindBoard("editor"));
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, Program(4)));
    EXPECT_EQ(PasteProgressText(r.tt.t, r.tt.ticks.Now()), "paste 0/4 lines [....................]");
    int32_t interval = kTimer3IdleIntervalMs;
    std::string half;
    for (int ms = 0; ms < 20000 && r.tt.t.paste.PastePos != 0; ++ms, r.tt.ticks.Advance(1)) {
        r.Step();
        if (ms % 5 == 0) interval = Timer3Timer(r.tt.t, interval);
        if (half.empty() && r.tt.t.paste.Echo.LinesDone == 2) half = PasteProgressText(r.tt.t, r.tt.ticks.Now());
    }
    // Two lines of four done at about half a second each, the third on its way.
    EXPECT_EQ(half, "paste 2/4 lines [##########..........] 1 s left");
    const uint32_t end = r.tt.ticks.Now();
    EXPECT_EQ(PasteProgressText(r.tt.t, end), r.tt.t.paste.Summary);
    EXPECT_EQ(PasteProgressText(r.tt.t, end + kPasteSummaryShownMs), "");
}

// A board that echoes the first lines and then stops: the paste goes on
// at the plain pace after a second of silence, never hangs.
TEST(PasteByEcho, AnEchoThatStopsFallsBackToThePlainPace) {
    BoardSpec mute = *FindBoard("quiet");
    BoardRig r(mute);
    StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, Program(6));
    uint32_t interval = kTimer3IdleIntervalMs;
    for (int ms = 0; ms < 60000 && r.tt.t.paste.PastePos != 0; ++ms) {
        r.tt.ticks.Advance(1);
        if (r.tt.t.paste.Echo.LinesDone < 2)
            r.Step();  // the board's output is cut after two lines
        else
            r.tt.device.inbox.clear();
        if (ms % static_cast<int>(interval) == 0)
            interval = static_cast<uint32_t>(Timer3Timer(r.tt.t, static_cast<int32_t>(interval)));
    }
    EXPECT_EQ(r.tt.t.paste.PastePos, 0);
    EXPECT_EQ(r.tt.t.paste.Echo.Mode, PasteMode::NoEcho);
    EXPECT_EQ(r.tt.device.sent, Program(6));
}

// The matching rule, on one line that has gone out whole: what the board
// sends back, and how much of the line that echoes.
struct MatchCase {
    const char* name;
    const char* back;  // what the board sends back
    int32_t handed;    // bytes of the line sent; 11 with its CR
    int32_t echoed;
    bool differs;
    bool ended;
    bool byteByByte = false;  // each byte in a read of its own, as a slow board's echo comes
};

class EchoMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(EchoMatch, FindsTheLineInWhatTheBoardDraws) {
    const MatchCase& c = GetParam();
    TestTerminal tt;
    tt.GoOnline();
    ASSERT_TRUE(StartPaste(tt.t.paste, tt.t.pasteOptions, "10 PRINT X\rnext\r"));
    tt.t.paste.PastePos = 1 + c.handed;
    const std::string back = c.back;
    if (c.byteByByte) {
        for (const char b : back) EchoReceived(tt.t.paste, reinterpret_cast<const uint8_t*>(&b), 1, tt.t.Now());
    } else {
        EchoReceived(tt.t.paste, reinterpret_cast<const uint8_t*>(back.data()), back.size(), tt.t.Now());
    }
    const PasteEchoState& e = tt.t.paste.Echo;
    EXPECT_EQ(e.Echoed, c.echoed);
    EXPECT_EQ(e.Differs, c.differs);
    EXPECT_EQ(e.EndSeen, c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Echoes, EchoMatch,
    ::testing::Values(
        MatchCase{"plain echo", "10 PRINT X\r\n", 11, 10, false, true},
        MatchCase{"after a prompt", "> 10 PRINT X\r\n", 11, 10, false, true},
        MatchCase{"half of it", "> 10 PRI", 11, 6, false, false},
        MatchCase{"redrawn after each byte", "1\r> 1\x1b[K0\r> 10\x1b[K \r> 10 \x1b[KP\r> 10 P\x1b[K", 11, 4, false,
                  false},
        MatchCase{"redrawn with colours", "\x1b[33m0010\x1b[0m 10 PR\r\x1b[33m0010\x1b[0m 10 PR\x1b[KINT X\r\n", 11, 10,
                  false, true},
        MatchCase{"the whole line again after its end", "10 PRINT X\r\n10 PRINT X\r\n> ", 11, 10, false, true},
        MatchCase{"wrapped at five columns: not followed", "10 PR\r\nINT X", 10, 5, false, false},
        MatchCase{"a redraw that repeats only", "10 PR\r> 10 PR\r> 10 P", 11, 5, false, false},
        MatchCase{"a prompt that starts like the line", "0010 10 PRINT X\r\n", 11, 10, false, true},
        MatchCase{"its last byte changed", "10 PRINT Y\r\n", 11, 10, true, true, true},
        MatchCase{"one byte changed", "10 PXINT X\r\n", 11, 10, true, true, true},
        MatchCase{"one byte changed in one read", "10 PXINT X\r\n", 11, 0, true, true},
        MatchCase{"lacking bytes at its end", "10 PRINT\r\n", 11, 8, true, true},
        MatchCase{"no echo, only an answer", "OK\r\n", 11, 0, true, true},
        MatchCase{"a CR alone for the end", "10 PRINT X\r", 11, 10, false, false}),
    [](const ::testing::TestParamInfo<MatchCase>& i) { return ParamName(i.param.name); });

}  // namespace
}  // namespace vex::test

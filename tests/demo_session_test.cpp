// The demo board's behaviour without a line: the line editor, the slow
// editor's pace on a manual clock, and the session's waits and flood.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/demo/board_session.h"
#include "app/demo/line_editor.h"
#include "app/demo/reports.h"
#include "app/demo/slow_editor.h"
#include "seams/manual_tick_source.h"

namespace vex::demo {
namespace {

// Counts matches that don't overlap: the search resumes just past the last match, so "aa" is found
// once in "aaa". The text searched for must not be empty, or the search would find the same place
// for ever.
size_t Count(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

TEST(DemoLineEditor, EditsLikeASmallBoard) {
    using R = LineEditor::Result;
    // The echo is the sum of a whole row's bytes, and the result is the last byte's alone. For 72
    // a's and then "bb", Backspace, "y": the first b rings the bell, the second is dropped
    // silently, Backspace takes the 72nd a and y fills its place, leaving 71 a's and y.
    struct Row {
        std::string input;
        std::string text;
        std::string echo;
        R last;
    } rows[] = {
        {"run\r", "run", "run\r\n", R::Line},
        {"ab\bc", "ac", "ab\b \bc", R::Editing},
        {"ab\x7f\x7f\x7f", "", "ab\b \b\b \b", R::Editing},  // DEL as Backspace; none past the start
        {"abc\x15x", "x", "abc\b \b\b \b\b \bx", R::Editing},
        {"ab\x03", "ab", "ab^C\r\n", R::Cancelled},
        {"a\x1b[A\x1b[15~\x1bOPb", "ab", "ab", R::Editing},  // cursor and function keys vanish
        {"a\x1b\r", "a", "a\r\n", R::Line},                  // Escape, then Enter still ends the line
        {"a\x1b[12\x1b[Bb", "ab", "ab", R::Editing},         // a sequence cut by another
        {"\x01\x02\n\t\x10x", "x", "x", R::Editing},         // other controls are ignored
        {"\xB3\xFF", "\xB3\xFF", "\xB3\xFF", R::Editing},
        {std::string(80, 'a'), std::string(72, 'a'), std::string(72, 'a') + "\a", R::Editing},
        {std::string(72, 'a') + "bb\by", std::string(71, 'a') + "y", std::string(72, 'a') + "\a\b \by", R::Editing},
        // A run too long for a key is dropped at its limit; the rest is text.
        {"\x1b[" + std::string(40, '1') + "x", std::string(24, '1') + "x", std::string(24, '1') + "x", R::Editing},
    };
    for (const Row& r : rows) {
        LineEditor line;
        std::string echo;
        R last = R::Editing;
        // The unsigned loop variable hands the editor bytes such as 0xB3 and 0xFF as 179 and 255;
        // a plain char could make them negative.
        for (unsigned char b : r.input) last = line.Feed(b, echo);
        EXPECT_EQ(line.Text(), r.text) << r.input;
        EXPECT_EQ(echo, r.echo) << r.input;
        EXPECT_EQ(last, r.last) << r.input;
    }
}

TEST(DemoReports, ReadsTheTwoAnswers) {
    int w = 0, h = 0;
    EXPECT_TRUE(ParseSizeReport("640, 288", w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 288);
    // The form is strict: a comma and one space, two numbers, nothing before or after. A zero
    // width and a number of seven digits are refused too.
    for (const char* bad : {"", "640,288", "640, ", ", 288", "640, 288x", "0, 288", "x640, 288", "9999999, 1"})
        EXPECT_FALSE(ParseSizeReport(bad, w, h)) << bad;

    CursorReportScanner scanner;
    int found = 0;
    std::string rows;
    // Two reports of six count. Those lacking a row or a column are dropped, 999999 is out of
    // range, and the one cut off after 12 gives way to the Escape that follows, so 24;80 is still
    // read whole.
    for (unsigned char b : std::string_view("\x1b[1;2R junk \x1b[;5R\x1b[3;R\x1b[12\x1b[24;80R\x1b[999999;1R")) {
        if (scanner.Feed(b)) {
            ++found;
            rows += std::to_string(scanner.Row()) + "," + std::to_string(scanner.Column()) + " ";
        }
    }
    EXPECT_EQ(rows, "1,2 24,80 ");
    EXPECT_EQ(found, 2);
}

struct DemoSlowEditor : ::testing::Test {
    // The clock is declared before the editor because members are built in that order and the
    // editor is constructed from it.
    ManualTickSource ticks{5000};
    SlowEditor slow{ticks};
    std::string out;

    void SetUp() override { slow.Begin(out); }
    // Moves time on a millisecond at a time, working as the board would.
    void RunFor(uint32_t ms) {
        // Work due at the present tick is done before time moves, and the Run after the loop does
        // what falls due on the last tick. RunFor(n - 1) therefore stops just short of an event n
        // ms away, and a further RunFor(1) reaches it.
        for (uint32_t i = 0; i < ms; ++i) {
            slow.Run(out);
            ticks.Advance(1);
        }
        slow.Run(out);
    }
    // Sends text as a paced paste does: a byte every 15 ms, and after a CR
    // 330 ms and then 300 ms without output.
    void PacedPaste(std::string_view text) {
        for (unsigned char b : text) {
            slow.Arrive(b);
            RunFor(b == '\r' ? 630 : 15);
        }
    }
};

TEST_F(DemoSlowEditor, APacedPasteLosesNothing) {
    PacedPaste("10 PRINT \"HELLO\"\r20 GOTO 10\r.\r");
    EXPECT_EQ(slow.Lines(), 2u);
    // The first line has 16 characters and the second 10. The CRs are not counted, nor is the
    // closing line with the dot, which ends the editor.
    EXPECT_EQ(slow.Characters(), 26u);
    EXPECT_EQ(slow.Lost(), 0u);
    EXPECT_NE(out.find("SLOW: 2 lines, 26 characters stored, 0 lost"), std::string::npos) << out;
}

TEST_F(DemoSlowEditor, ABurstOverflowsTheFifo) {
    // Nothing runs between these arrivals, so the FIFO can't drain and what it has no room for is
    // lost.
    for (int i = 0; i < 40; ++i) slow.Arrive('x');
    EXPECT_EQ(slow.Lost(), 40u - SlowEditor::kFifoSize);
    RunFor(1000);
    // An echoed x is followed by the CR that starts the redraw, while the x's inside a redrawn
    // line end in an escape sequence. The count is thus one for each character taken from the
    // FIFO.
    EXPECT_EQ(Count(out, "x\r"), SlowEditor::kFifoSize);
}

TEST_F(DemoSlowEditor, EachCharacterTakesItsTimeAndEachLineAQuarterSecond) {
    // Drops what Begin wrote, so that the first echo can be compared exactly.
    out.clear();
    for (unsigned char b : std::string_view("AB\rC")) slow.Arrive(b);
    slow.Run(out);
    // The first character at once, echoed and its line redrawn.
    EXPECT_EQ(out, "A\r\x1b[33m0010\x1b[0m A\x1b[K");
    RunFor(SlowEditor::kCharMs - 1);
    EXPECT_EQ(out.find('B'), std::string::npos);
    RunFor(1);
    EXPECT_NE(out.find("AB\x1b[K"), std::string::npos);
    RunFor(SlowEditor::kCharMs);  // the CR
    EXPECT_TRUE(out.ends_with("\r\n")) << out;
    // The CR has been taken and C is waiting, but the next work is a full line time away, not a
    // character time.
    EXPECT_EQ(slow.MsToNextWork(), static_cast<int>(SlowEditor::kLineMs));
    RunFor(SlowEditor::kLineMs - 1);
    EXPECT_EQ(out.find("0020"), std::string::npos);
    RunFor(1);
    EXPECT_NE(out.find("\x1b[33m0020\x1b[0m C"), std::string::npos) << out;
    // C was taken as soon as the line was stored. The FIFO is now empty, and -1 says there is
    // nothing to wait for.
    EXPECT_EQ(slow.MsToNextWork(), -1);
}

TEST_F(DemoSlowEditor, CtrlCEndsAtOnceWhateverWaits) {
    for (int i = 0; i < 30; ++i) slow.Arrive('y');
    // The FIFO is already full here, yet Ctrl-C gets through and is acted on without the clock
    // moving. Of the 30 y's, 14 were lost on arrival; the 16 still waiting are dropped and counted
    // neither as stored nor as lost.
    slow.Arrive(0x03);
    EXPECT_EQ(slow.MsToNextWork(), 0);
    EXPECT_TRUE(slow.Run(out));
    EXPECT_NE(out.find("^C\r\nSLOW: 0 lines, 0 characters stored, 14 lost\r\n"), std::string::npos) << out;
}

// The plain and quiet forms prompt with nothing but "> ": no escape
// sequence for a paced paste to hold on to. The plain one still redraws
// its line after each echo; the quiet one only echoes, five characters a
// millisecond, into a FIFO that holds a whole line.
TEST(DemoSlowForms, PlainAndQuiet) {
    struct Row {
        const SlowForm& form;
        const char* afterA;
        uint32_t lineMs;
    } rows[] = {{kSlowPlain, "A\r> A\x1b[K", 200}, {kSlowQuiet, "A", 100}};
    for (const Row& row : rows) {
        ManualTickSource ticks{7000};
        SlowEditor slow{ticks};
        std::string out;
        slow.Begin(out, row.form);
        EXPECT_TRUE(out.ends_with("> ")) << out;
        out.clear();
        slow.Arrive('A');
        slow.Run(out);
        EXPECT_EQ(out, row.afterA);
        for (unsigned char b : std::string_view("BC\r")) slow.Arrive(b);
        // Steps a millisecond at a time and stops at the tick on which the CR is taken. The line
        // time checked below starts there, so a coarser step would spoil the exact limits.
        for (uint32_t ms = 0; ms < 100 && slow.Lines() == 0; ++ms) {
            ticks.Advance(1);
            slow.Run(out);
        }
        EXPECT_EQ(slow.Program(), "ABC\n") << row.form.word;
        out.clear();
        ticks.Advance(row.lineMs - 1);
        slow.Run(out);
        EXPECT_EQ(out, "") << row.form.word;  // silent while it stores the line
        ticks.Advance(1);
        slow.Run(out);
        EXPECT_EQ(out, "> ") << row.form.word;
        for (int i = 0; i < 400; ++i) slow.Arrive('D');
        // The FIFO was empty and nothing runs during the burst, so the loss is 400 less the form's
        // size. The count covers the whole session, which also shows that A, B, C and the CR were
        // not lost.
        EXPECT_EQ(slow.Lost(), 400u - row.form.fifo) << row.form.word;
    }
    // The word may be given in small letters. No word at all picks the first form, and an unknown
    // one gives a null pointer that the caller must check for.
    EXPECT_EQ(FindSlowForm("quiet"), &kSlowForms[2]);
    EXPECT_EQ(FindSlowForm(""), &kSlowForms[0]);
    EXPECT_EQ(FindSlowForm("LOUD"), nullptr);
}

struct DemoSession : ::testing::Test {
    ManualTickSource ticks{100};
    BoardSession board{ticks};

    void SetUp() override { board.Connect(); }
    std::string Take() {
        std::string s;
        // Swapping with an empty string empties the session's own queue, as if the line had taken
        // everything.
        s.swap(board.Outbox());
        return s;
    }
    std::string Type(std::string_view line) {
        // Throws away the greeting or earlier output, so the result holds just this line's echo
        // and what Receive and one Tick add to it.
        Take();
        board.Receive(line);
        board.Tick();
        return Take();
    }
};

TEST_F(DemoSession, GreetsOnConnectAndForgetsAllOnDisconnect) {
    EXPECT_NE(Take().find("Vexlume demo board"), std::string::npos);
    // The flood leaves both queued output and unfinished work behind, and Disconnect has to drop
    // the two of them.
    board.Receive("FLOOD\r");
    board.Tick();
    EXPECT_FALSE(board.Outbox().empty());
    board.Disconnect();
    EXPECT_FALSE(board.Connected());
    EXPECT_TRUE(board.Outbox().empty());
    board.Receive("HELP\r");
    board.Tick();
    EXPECT_TRUE(board.Outbox().empty());
    EXPECT_EQ(board.MsToNextWork(), -1);
}

TEST_F(DemoSession, ARequestWithoutAnswerGivesUpAfterASecond) {
    EXPECT_TRUE(Type("SIZE\r").ends_with("\x10?\r\n"));
    EXPECT_EQ(board.MsToNextWork(), static_cast<int>(BoardSession::kReplyTimeoutMs));
    // One millisecond short of the limit the session must still be silent; the next one brings the
    // message and a new prompt.
    ticks.Advance(BoardSession::kReplyTimeoutMs - 1);
    board.Tick();
    EXPECT_EQ(Take(), "");
    ticks.Advance(1);
    board.Tick();
    EXPECT_EQ(Take(), "  no answer came back within a second\r\n> ");

    Type("DRAW\r");
    ticks.Advance(BoardSession::kReplyTimeoutMs);
    board.Tick();
    const std::string picture = Take();
    EXPECT_NE(picture.find("no size report came back: drawn for 640 x 288"), std::string::npos);
    // The literal is split because C is a hex digit: written in one piece, the escape would run on
    // and swallow the first letter of CLEAR.
    EXPECT_NE(picture.find("\x10"
                           "CLEAR 0,0,640,288\r\n"),
              std::string::npos);
}

TEST_F(DemoSession, TheSizeAnswerShapesThePicture) {
    Type("draw\r");
    board.Receive("960, 384\r");
    // No Tick is needed: the CR that ends the answer makes Receive draw the picture straight away.
    const std::string picture = Take();
    EXPECT_NE(picture.find("on the 960 x 384 pixel layer"), std::string::npos);
    EXPECT_NE(picture.find("\x10"
                           "CLEAR 0,0,960,384\r\n"),
              std::string::npos);
    EXPECT_TRUE(picture.ends_with("> "));

    Type("SIZE\r");
    // A cursor key and Enter arrive in place of a report. The wait ends at the CR, and the Escape
    // is shown as the letters ESC so that the terminal doesn't obey it.
    board.Receive("\x1b[A\r");
    EXPECT_EQ(Take(), "  the terminal answered \"ESC[A\", which is not a size report\r\n> ");
}

// The picture does not linger under what comes next: the next command,
// whichever it is, first clears what DRAW drew, once; HELP says so.
TEST_F(DemoSession, TheNextCommandClearsThePicture) {
    Type("DRAW\r");
    board.Receive("960, 384\r");
    Take();
    const std::string colours = Type("COLOURS\r");
    // The area cleared is the 960 x 384 that DRAW was told, not the default size.
    EXPECT_NE(colours.find("\x10"
                           "CLEAR 0,0,960,384\r\n"),
              std::string::npos)
        << colours.substr(0, 40);
    EXPECT_EQ(Type("HELP\r").find("\x10"), std::string::npos);
    Type("DRAW\r");
    board.Receive("640, 288\r");
    Take();
    // An empty line is no command: the picture stays.
    EXPECT_EQ(Type("\r").find("\x10"), std::string::npos);
    // Even a word the board doesn't know counts as the next command and clears the picture.
    const std::string help = Type("nonsense\r");
    EXPECT_NE(help.find("\x10"
                        "CLEAR 0,0,640,288\r\n"),
              std::string::npos)
        << help.substr(0, 40);
    EXPECT_NE(Type("HELP\r").find("DRAW     every graphics command in one picture; the next command clears it\r\n"),
              std::string::npos);
}

TEST_F(DemoSession, CursorAnswersArePrintedInOrder) {
    const std::string asked = Type("CURSOR\r");
    EXPECT_EQ(Count(asked, "\x1b[6n"), 3u);
    // Reports don't say which request they answer, so they are matched by order of arrival. Two of
    // them in one piece print nothing; the third releases the whole list.
    board.Receive("\x1b[5;42R\x1b[24;80R");
    EXPECT_EQ(Take(), "");
    board.Receive("\x1b[1;1R");
    const std::string printed = Take();
    EXPECT_NE(printed.find("after the arrow ESC[5;42R: row 5, column 42"), std::string::npos) << printed;
    EXPECT_NE(printed.find("bottom right    ESC[24;80R"), std::string::npos) << printed;
    EXPECT_NE(printed.find("top left        ESC[1;1R"), std::string::npos) << printed;
}

TEST_F(DemoSession, TheFloodKeepsItsQueueShortAndStopsOnAKey) {
    Type("FLOOD\r");
    for (int round = 0; round < 50; ++round) {
        // The flood tops up its queue instead of writing without end, so the queue stays within
        // this bound however many rounds go by.
        EXPECT_LE(board.Outbox().size(), 2 * BoardSession::kFloodLowWater + 128);
        // The line takes all but a little.
        board.Outbox().erase(0, board.Outbox().size() - 100);
        EXPECT_EQ(board.MsToNextWork(), 0);
        board.Tick();
    }
    // Empties the queue so that what follows is the key's doing alone.
    Take();
    board.Receive(" ");
    const std::string end = Take();
    EXPECT_NE(end.find("FLOOD: stopped after"), std::string::npos);
    EXPECT_TRUE(end.ends_with("> "));
    board.Tick();
    EXPECT_EQ(Take(), "");
}

TEST_F(DemoSession, ALongLineRingsOnceAndIsCut) {
    // The thousands of surplus characters share one bell, and the CR still runs the shortened line
    // as a command.
    const std::string echo = Type(std::string(5000, 'Q') + "\r");
    EXPECT_EQ(Count(echo, "\a"), 1u);
    EXPECT_NE(echo.find("?SYNTAX ERROR"), std::string::npos);
    // The overlong line leaves nothing behind, and spaces around a command are ignored, as is its
    // case.
    EXPECT_NE(Type("  help  \r").find("SLOW"), std::string::npos);
}

TEST_F(DemoSession, SlowTakesItsForm) {
    // A wrong form is answered with the valid ones and a prompt, without starting the editor.
    EXPECT_NE(Type("SLOW LOUD\r").find("?SYNTAX ERROR: SLOW, SLOW PLAIN or SLOW QUIET\r\n> "), std::string::npos);
    EXPECT_NE(Type("slow quiet\r").find("SLOW QUIET: a line editor with a 300-byte input buffer"), std::string::npos);
}

}  // namespace
}  // namespace vex::demo

// Saving the board's listing on a manual clock: the window's timers played a
// millisecond at a time, the board's bytes read through the port as the
// window reads them. The round trip pastes a program into the demo's line
// editor in each of its forms and saves its LIST.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>

#include "app/demo/slow_editor.h"
#include "base/timings.h"
#include "param_name.h"
#include "serial/serial_port.h"
#include "session/commands/keyboard.h"
#include "session/commands/keyboard_commands.h"
#include "session/status/status_line.h"
#include "session/status/timers.h"
#include "temp_tree.h"
#include "terminal_fixture.h"
#include "texttools/listing_save.h"
#include "texttools/paste_engine.h"
#include "texttools/paste_text.h"

namespace vex::test {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// The window's work on a manual clock: Timer1 (polling, status, the save's
// tick), the pump and the paste's Timer3, each at its interval. board is
// the far end: it sees what the driver took and answers into the port.
struct SaveRig {
    SaveRig() { tt.GoOnline(); }

    void Ms() {
        tt.ticks.Advance(1);
        ++ms;
        const std::string sent = tt.device.sent.substr(delivered);
        delivered = tt.device.sent.size();
        if (board) tt.device.inbox += board(sent);
        if (ms % 15 == 0) {
            Timer1Timer(tt.t, view);
            while (!tt.t.rx.Empty()) Timer2Timer(tt.t);
            const ListingOutcome o = save.Tick();
            if (o.over) outcome = o;
        }
        if (tt.t.paste.PastePos != 0 && ms >= nextPaste) {
            interval = Timer3Timer(tt.t, interval);
            nextPaste = ms + static_cast<uint32_t>(interval);
        }
    }
    // Runs until the save is over (or a bound of simulated time).
    void RunSave(uint32_t boundMs = 2000000) {
        for (uint32_t i = 0; i < boundMs && save.Busy(); ++i) Ms();
    }
    void RunFor(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) Ms();
    }

    TestTerminal tt;
    ListingSave save{tt.t};
    StatusView view;
    std::function<std::string(const std::string&)> board;
    ListingOutcome outcome;
    uint32_t ms = 0;
    size_t delivered = 0;
    int32_t interval = kTimer3IdleIntervalMs;
    uint32_t nextPaste = 0;
};

// A board that answers its list command with a fixed text, all at once.
std::function<std::string(const std::string&)> Answers(std::string command, std::string answer) {
    return [command = std::move(command), answer = std::move(answer)](const std::string& in) {
        return in.find(command + "\r") != std::string::npos ? answer : std::string();
    };
}

// A program with what the paste takes away: tabs and trailing blanks.
std::string Program(int lines) {
    std::string p;
    char buf[96];
    for (int i = 1; i <= lines; ++i) {
        std::snprintf(buf, sizeof buf, "%d PRINT \"LINE %03d\":\tX = X + %d%s\r\n", i * 10, i, i,
                      i % 7 == 0 ? "   " : "");
        p += buf;
    }
    return p;
}

struct Form {
    const char* name;
    demo::SlowForm form;
};

const Form kForms[] = {
    {"redraws coloured prompt", demo::kSlowClassic},
    {"redraws plain prompt", demo::kSlowPlain},
    {"echo only", demo::kSlowQuiet},
};

void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

class ListingRoundTrip : public ::testing::TestWithParam<Form> {};

// The command line's order: the paste starts, the save is asked for at
// once and waits for it; the saved file is the pasted one after the
// paste's own normalisation, line for line.
TEST_P(ListingRoundTrip, SavedListingEqualsThePastedProgram) {
    SaveRig r;
    demo::SlowEditor editor(r.tt.ticks);
    std::string greeting;
    editor.Begin(greeting, GetParam().form);
    r.tt.device.inbox = greeting;
    r.board = [&editor](const std::string& in) {
        for (char c : in) editor.Arrive(static_cast<uint8_t>(c));
        std::string out;
        editor.Run(out);
        return out;
    };
    r.RunFor(300);
    const std::string program = Program(300);
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, JoinLines(program)));
    TempTree dir;
    const ListingOutcome started = r.save.Start({.path = dir.Path("prog.bas"), .command = "LIST"});
    ASSERT_FALSE(started.over) << started.message;
    uint32_t mostLines = 0;
    for (uint32_t i = 0; i < 2000000 && r.save.Busy(); ++i) {
        r.Ms();
        if (r.view.Label[6].Caption.rfind("L ", 0) == 0) mostLines = std::max(mostLines, r.tt.t.listing.LineEnds);
        // Nothing of the command goes while the paste runs.
        if (r.tt.t.paste.PastePos != 0) {
            ASSERT_EQ(r.tt.device.sent.find("LIST"), std::string::npos);
        }
    }
    ASSERT_TRUE(r.outcome.saved) << r.outcome.message;
    EXPECT_EQ(editor.Lost(), 0u);
    EXPECT_EQ(r.outcome.lines, 300u);
    EXPECT_GE(mostLines, 300u);  // the status row counted the lines as they came
    std::string expected = JoinLines(program);
    NormalisePaste(expected);
    for (char& c : expected)
        if (c == '\r') c = '\n';
    EXPECT_EQ(ReadAll(dir.Path("prog.bas")), expected);
    EXPECT_EQ(r.outcome.message, "saved 300 lines of the listing to " + dir.Path("prog.bas"));
    EXPECT_EQ(r.tt.t.link.CommState.load(), kOnline);
}

INSTANTIATE_TEST_SUITE_P(Boards, ListingRoundTrip, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& i) { return ParamName(i.param.name); });

TEST(ListingSave, EndsAfterThePromptsQuietAndWritesCrLfWhenAsked) {
    SaveRig r;
    r.board = Answers("LIST", "LIST\r\n10 A\r\n20 B\r\n> ");
    TempTree dir;
    r.save.Start({.path = dir.Path("l.txt"), .command = "LIST", .lineEnd = ListingLineEnd::CrLf});
    r.RunSave();
    ASSERT_TRUE(r.outcome.saved) << r.outcome.message;
    EXPECT_EQ(ReadAll(dir.Path("l.txt")), "10 A\r\n20 B\r\n");
    EXPECT_EQ(r.tt.device.sent, "LIST\r");
    // The board went quiet behind its prompt: half a second and a tick.
    EXPECT_LE(r.ms, kListingStartQuietMs + kListingPromptQuietMs + 60);
    EXPECT_EQ(FilesIn(dir.Root()), 1u);  // no temporary file left
}

// A board whose prompt ends its line ("Ok", as the screen showed it
// before the command) gets the longer quiet, and the prompt is left out.
TEST(ListingSave, PromptOnALineOfItsOwnEndsAfterTheLongerQuiet) {
    SaveRig r;
    r.tt.Feed("Ok\r\n");
    r.board = Answers("LIST", "LIST\r\n10 A\r\n20 Ok\r\nOk\r\n");
    TempTree dir;
    r.save.Start({.path = dir.Path("l.txt"), .command = "LIST"});
    r.RunFor(kListingStartQuietMs + kListingPromptQuietMs + 100);
    EXPECT_TRUE(r.save.Busy());
    r.RunSave();
    ASSERT_TRUE(r.outcome.saved) << r.outcome.message;
    EXPECT_EQ(ReadAll(dir.Path("l.txt")), "10 A\n20 Ok\n");
}

// The file is made ready before the board is asked: each refusal sends
// nothing, touches no file and leaves the port open.
TEST(ListingSave, RefusalsBeforeTheBoardIsAsked) {
    TempTree dir;
    dir.File("old.bas", "10 OLD\n");
    dir.File("plain", "x");
    dir.Dir("folder");
    struct Row {
        std::string path, command, message;
        ListingFileFault fault;
    };
    const Row rows[] = {
        {dir.Path("old.bas"), "LIST", dir.Path("old.bas") + " exists and is kept; the listing is not saved",
         ListingFileFault::Exists},
        {dir.Path("folder"), "LIST", dir.Path("folder") + " is a folder; the listing is not saved",
         ListingFileFault::IsAFolder},
        {dir.Path("none/x.bas"), "LIST",
         "cannot write into " + dir.Path("none") + ": No such file or directory; the listing is not saved",
         ListingFileFault::CannotWrite},
        {dir.Path("plain/x.bas"), "LIST",
         "cannot write into " + dir.Path("plain") + ": Not a directory; the listing is not saved",
         ListingFileFault::CannotWrite},
        {dir.Path("new.bas"), "LIST\r RUN", "the list command holds a control character", ListingFileFault::None},
        {dir.Path("new.bas"), "", "the list command is empty", ListingFileFault::None},
    };
    for (const Row& row : rows) {
        SaveRig r;
        const ListingOutcome o = r.save.Start({.path = row.path, .command = row.command});
        EXPECT_TRUE(o.over) << row.path;
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.fault, row.fault) << row.path;
        EXPECT_EQ(o.message, row.message);
        r.RunFor(1000);
        EXPECT_EQ(r.tt.device.sent, "");
        EXPECT_EQ(r.tt.t.link.CommState.load(), kOnline);
    }
    EXPECT_EQ(ReadAll(dir.Path("old.bas")), "10 OLD\n");
    EXPECT_EQ(FilesIn(dir.Root()), 3u);
}

// An existing file is replaced only when the whole listing is in: until
// then it stays as it was, never emptied.
TEST(ListingSave, OverwriteReplacesOnlyAtTheEnd) {
    SaveRig r;
    std::string answer = "LIST\r\n10 NEW\r\n";
    r.board = [&answer](const std::string& in) {
        return in.find("LIST\r") != std::string::npos ? answer : std::string();
    };
    TempTree dir;
    dir.File("old.bas", "10 OLD\n");
    ASSERT_FALSE(r.save.Start({.path = dir.Path("old.bas"), .command = "LIST", .overwrite = true}).over);
    r.RunFor(kListingStartQuietMs + 200);
    ASSERT_TRUE(r.save.Busy());
    EXPECT_EQ(ReadAll(dir.Path("old.bas")), "10 OLD\n");
    r.RunSave();
    ASSERT_TRUE(r.outcome.saved) << r.outcome.message;
    EXPECT_EQ(ReadAll(dir.Path("old.bas")), "10 NEW\n");
    EXPECT_EQ(FilesIn(dir.Root()), 1u);
}

// A file that appears under the name while the board lists is kept too.
TEST(ListingSave, FileMadeMeanwhileIsKept) {
    SaveRig r;
    r.board = Answers("LIST", "LIST\r\n10 A\r\n> ");
    TempTree dir;
    ASSERT_FALSE(r.save.Start({.path = dir.Path("l.bas"), .command = "LIST"}).over);
    r.RunFor(kListingStartQuietMs + 100);
    dir.File("l.bas", "theirs\n");
    r.RunSave();
    EXPECT_FALSE(r.outcome.saved);
    EXPECT_EQ(r.outcome.fault, ListingFileFault::Exists);
    EXPECT_EQ(ReadAll(dir.Path("l.bas")), "theirs\n");
    EXPECT_EQ(FilesIn(dir.Root()), 1u);
}

struct Failure {
    const char* name;
    std::function<void(SaveRig&)> during;  // done once the command has gone
    std::string message;
};

// Whatever ends a capture early: nothing saved, no file, no temporary file,
// and a port that was open stays open.
TEST(ListingSave, EarlyEndsSaveNothing) {
    const Failure failures[] = {
        {"silent board", [](SaveRig&) {}, "the listing is not saved: the board did not answer LIST"},
        {"Alt+Z", [](SaveRig& r) { RunKeyCommand(r.tt.t, KeyCommand::CancelPaste); }, "the listing was cancelled"},
        {"port lost", [](SaveRig& r) { ClosePort(r.tt.t); },
         "the listing is not saved: the port closed before the listing ended"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        SaveRig r;
        r.board = [](const std::string& in) {
            return in.find("LIST\r") != std::string::npos ? std::string("LIST\r\n10 A") : "";
        };
        if (std::string(f.name) == "silent board") r.board = nullptr;
        TempTree dir;
        ASSERT_FALSE(r.save.Start({.path = dir.Path("l.bas"), .command = "LIST"}).over);
        r.RunFor(kListingStartQuietMs + 100);
        ASSERT_EQ(r.tt.device.sent, "LIST\r");
        // Keys typed meanwhile would land in the listing: they wait.
        FormKeyPress(r.tt.t, 'x');
        EXPECT_EQ(r.tt.device.sent, "LIST\r");
        f.during(r);
        r.RunSave();
        EXPECT_FALSE(r.outcome.saved);
        EXPECT_EQ(r.outcome.message, f.message);
        EXPECT_EQ(FilesIn(dir.Root()), 0u);
        EXPECT_FALSE(ListingRuns(r.tt.t));
        if (std::string(f.name) != "port lost") {
            EXPECT_EQ(r.tt.t.link.CommState.load(), kOnline);
        }
    }
}

// A board that never stops talking is not asked at all.
TEST(ListingSave, BoardThatNeverGoesQuietIsNotAsked) {
    SaveRig r;
    r.board = [](const std::string&) { return std::string("."); };
    TempTree dir;
    r.save.Start({.path = dir.Path("l.bas"), .command = "LIST"});
    r.RunSave();
    EXPECT_EQ(r.outcome.message, "the listing is not saved: the board did not go quiet for LIST");
    EXPECT_EQ(r.tt.device.sent, "");
    EXPECT_GE(r.ms, kListingMaxWaitMs);
}

}  // namespace
}  // namespace vex::test

// The demo board driven over its pseudo-terminal, as the program uses it:
// the test opens the slave like a port and plays the terminal, or puts the
// real terminal on it through the serial path.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "app/demo/board_session.h"
#include "app/demo/demo_board.h"
#include "app/replay/replay.h"
#include "serial/port_polling.h"
#include "demo_line.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

int TaskCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// A thread that was joined can stay listed for a moment while the kernel
// finishes it, and a sanitizer may run helper threads of its own: wait
// (bounded) until the count reads `expected`, and return the last reading.
int TaskCountSettlingAt(int expected) {
    int n = TaskCount();
    for (int i = 0; i < 400 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = TaskCount();
    }
    return n;
}

// The count once it has stopped changing (bounded), for a baseline.
int SettledTaskCount() {
    int n = TaskCount();
    for (int same = 0, i = 0; same < 3 && i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int m = TaskCount();
        same = (m == n) ? same + 1 : 0;
        n = m;
    }
    return n;
}

std::string Screen(const ReplayResult& r) {
    std::string s;
    for (const std::string& row : r.screen) s += row + "\n";
    return s;
}

std::string FailLines(const ReplayResult& r) {
    std::string s;
    for (const std::string& line : r.trace)
        if (line.find("FAIL") != std::string::npos) s += line + "\n";
    return s;
}

TEST(DemoBoard, GreetsWithAPromptAndHelpListsEveryCommand) {
    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path)) << board.LastError();
    FakeTerminalLine line(path);
    ASSERT_GE(line.fd, 0);
    const std::string greeting = line.UntilPrompt();
    EXPECT_NE(greeting.find("Vexlume demo board"), std::string::npos);
    EXPECT_TRUE(EndsWith(greeting, "> "));

    const ReplayResult help = Replay(line.Run("help"), 9);
    const std::string screen = Screen(help);
    for (const demo::BoardSession::Command& c : demo::BoardSession::Commands())
        EXPECT_NE(screen.find(std::string("  ") + c.word + " "), std::string::npos) << c.word << "\n" << screen;
}

// Every demo's bytes, through the terminal's own receive path, pass every
// escape sequence and graphics command, and leave what the demo is for.
TEST(DemoBoard, EveryDemoSendsOnlyCommandsTheTerminalAccepts) {
    struct Row {
        const char* line;
        const char* inTrace;   // a trace line holds this; may be null
        const char* onScreen;  // the screen shows this; may be null
        const char* replies;   // the terminal would answer this
    } rows[] = {
        {"DRAW", "PASS: <DLE>?", "on the 640 x 288 pixel layer", "640, 288\r"},
        {"COLOURS", "PASS: <ESC>[0;37;47m", "reverse green", ""},
        {"colors", "PASS: <ESC>[7;32m", "default on default", ""},
        {"BOXES", "PASS: <ESC>[36m", "\xDA\xC4\xC4", ""},
        {"CURSOR", "PASS: <ESC>[6n", "ESC[7;12R: row 7, column 12", nullptr},
        {"SIZE", "PASS: <DLE>?", "640 x 288 pixels, cells of 8 x 12", "640, 288\r"},
        {"FLOOD 50", "PASS: <ESC>[0m", "FLOOD: done after 50 lines", ""},
        {"CLS", "PASS: <DLE>CLEAR 0,0,32767,32767", nullptr, ""},
        {"FLOOD 0", nullptr, "?ILLEGAL QUANTITY", ""},
        {"PRINT 1", nullptr, "?SYNTAX ERROR", ""},
    };
    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path)) << board.LastError();
    FakeTerminalLine line(path);
    for (const Row& r : rows) {
        const std::string bytes = line.Run(r.line);
        ASSERT_TRUE(EndsWith(bytes, "> ")) << r.line;
        const ReplayResult result = Replay(bytes, 9);
        EXPECT_EQ(FailLines(result), "") << r.line;
        if (r.inTrace) {
            bool found = false;
            for (const std::string& t : result.trace) found = found || t.find(r.inTrace) != std::string::npos;
            EXPECT_TRUE(found) << r.line << " lacks " << r.inTrace;
        }
        if (r.onScreen) {
            EXPECT_NE(Screen(result).find(r.onScreen), std::string::npos) << r.line << "\n" << Screen(result);
        }
        if (r.replies) {
            EXPECT_EQ(result.replies, r.replies) << r.line;
        }
    }
    // The whole session in one stream, as the window sees it.
    EXPECT_EQ(FailLines(Replay(line.All(), 9)), "");
}

TEST(DemoBoard, DrawUsesEveryGraphicsCommand) {
    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path)) << board.LastError();
    FakeTerminalLine line(path);
    const ReplayResult r = Replay(line.Run("DRAW"), 9);
    EXPECT_EQ(FailLines(r), "");
    // PLOT goes in its one-letter form, P.
    for (const char* word : {"?", "CLEAR ", "INK ", "LINE ", "ARC ", "P ", "FILL ", "MOVETO ", "DRAWTO ", "SCROLL "}) {
        const std::string tag = std::string("PASS: <DLE>") + word;
        bool found = false;
        for (const std::string& t : r.trace) found = found || t.find(tag) != std::string::npos;
        EXPECT_TRUE(found) << word;
    }
    // Something was drawn: the picture is not all black under the caption.
    int lit = 0;
    for (int y = 24; y < 252; ++y)
        for (int x = 0; x < 640; ++x) lit += (r.picture.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 2000);
}

TEST(DemoBoard, JunkNeverStopsItAnswering) {
    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path)) << board.LastError();
    FakeTerminalLine line(path);
    line.UntilPrompt();
    std::mt19937 random(7);
    std::string junk(64 * 1024, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xFF);
    // Control bytes, half sequences, a line far too long, bytes 128..255.
    junk += "\x1b[\x1b[99999999999999999999\x1b\x1bO\x10\x10LINE\x07\x08\x08\x08\x7f\x15";
    junk += std::string(20000, 'A') + "\r" + std::string(3000, '\xB3') + "\x03";
    for (size_t at = 0; at < junk.size(); at += 1000) {
        line.Send(std::string_view(junk).substr(at, 1000));
        line.ReadFor(std::chrono::milliseconds(1));
    }
    const std::string answer = line.Run("\x15HELP");
    EXPECT_NE(answer.find("DRAW"), std::string::npos) << answer;
    EXPECT_TRUE(board.Running());
}

TEST(DemoBoard, StopEndsTheThreadAndClosesThePair) {
    // ThreadSanitizer starts a thread of its own with the first one made.
    std::thread([] {}).join();
    const int fds = OpenFdCount();
    const int tasks = SettledTaskCount();
    std::string path;
    {
        DemoBoard board;
        ASSERT_TRUE(board.Start(path)) << board.LastError();
        EXPECT_EQ(TaskCountSettlingAt(tasks + 1), tasks + 1);
        FakeTerminalLine line(path);
        line.UntilPrompt();
        line.Send("FLOOD\r");  // busy, and the line full, when the stop comes
        line.ReadFor(std::chrono::milliseconds(50));
        board.Stop();
        EXPECT_FALSE(board.Running());
        EXPECT_EQ(TaskCountSettlingAt(tasks), tasks);
        // The terminal's end hangs up.
        pollfd p{line.fd, POLLIN, 0};
        char buf[4096];
        while (poll(&p, 1, 0) == 1 && !(p.revents & POLLHUP) && read(line.fd, buf, sizeof buf) > 0) {
        }
        EXPECT_TRUE(p.revents & POLLHUP);
        board.Stop();
    }
    EXPECT_EQ(OpenFdCount(), fds);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << path << " still exists";
}

TEST(DemoBoard, GreetsEveryTerminalThatOpensTheLine) {
    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path)) << board.LastError();
    for (int i = 0; i < 2; ++i) {
        FakeTerminalLine line(path);
        EXPECT_NE(line.UntilPrompt().find("Vexlume demo board"), std::string::npos) << i;
        // The half line left by the first connection is not in this one's way.
        EXPECT_NE(line.Run("SIZE").find("640 x 288"), std::string::npos) << i;
        line.Send("SL");
        line.ReadFor(std::chrono::milliseconds(20));
        line.Close();
        // A reopen before the board has seen the hang-up would look to it
        // like the same connection.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (board.HangUpsSeen() <= i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(board.HangUpsSeen(), i + 1);
    }
    // A board started again makes a fresh pair.
    std::string second;
    ASSERT_TRUE(board.Start(second)) << board.LastError();
    FakeTerminalLine line(second);
    EXPECT_NE(line.UntilPrompt().find("Vexlume demo board"), std::string::npos);
}

// The real terminal on the board through the serial path: the greeting
// reaches the screen, and the size the terminal reports comes back printed.
TEST(DemoBoard, TheTerminalTalksToItThroughItsPort) {
    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path)) << board.LastError();
    TestTerminal tt;
    PosixSerialDevice dev;
    tt.t.io.device = &dev;
    OpenPort(tt.t, path, kLineSettings);
    ASSERT_EQ(tt.t.link.CommState.load(), kOnline) << tt.t.link.CommErrorText.Peek();

    auto pumpUntil = [&tt](int row, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            PollPort(tt.t);
            Timer2Timer(tt.t);
            for (int r = 1; r <= 24; ++r)
                if ((row == 0 || r == row) && tt.Row(r).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    EXPECT_TRUE(pumpUntil(1, "Vexlume demo board"));
    ShortString typed;
    typed.Assign("size\r");
    ASSERT_TRUE(WritePort(tt.t, typed));
    EXPECT_TRUE(pumpUntil(0, "640 x 288 pixels")) << tt.Row(5) << "\n" << tt.Row(6) << "\n" << tt.Row(7);
    ClosePort(tt.t);
}

}  // namespace
}  // namespace vex::test

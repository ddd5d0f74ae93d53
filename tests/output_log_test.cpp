// The output log on real files: exactly the bytes that reached the screen,
// each in the file by the end of the pump tick that drew it; failures stop
// the log with one line on the warnings stream and one in the trace, and
// leave the screen alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_log_sink.h"
#include "terminal_fixture.h"
#include "text/output_log.h"
#include "texttools/paste_engine.h"
#include "texttools/paste_file_load.h"

namespace vex::test {
namespace {

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct LogRig {
    LogRig() {
        char dir[] = "/tmp/vexlume-log-XXXXXX";
        folder = mkdtemp(dir);
        path = folder + "/session.txt";
        tt.t.io.log = &sink;
    }
    ~LogRig() {
        sink.Close();
        std::fclose(warnings);
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    std::string Warnings() {
        std::fflush(warnings);
        std::rewind(warnings);
        std::string out;
        for (int c; (c = std::fgetc(warnings)) != EOF;) out += static_cast<char>(c);
        return out;
    }
    std::string folder, path;
    std::FILE* warnings = std::tmpfile();
    FileLogSink sink{warnings};
    TestTerminal tt;
};

TEST(OutputLog, ExactlyTheBytesThatReachTheScreen) {
    struct Row {
        std::string received, logged;
    } rows[] = {
        {"AB\r\n\x1b[2J\a", "AB\r\n"},
        {"\a\x1b[2JAB\r\n\x1b[2J\a", "AB\r\n"},
        {"\x1b[5X", "[5X"},  // rejected: its bytes without the ESC
        {"\t", "\t"},        // one byte, though the screen shows eight blanks
        {"a\bb\x01\x0b\x0c\x7f\xff", "a\bb\x7f\xff"},
        {"x\x05y", "xy"},  // the answered ENQ never reaches the screen
        {"\x10"
         "CLEAR 0,0,9,9\r\nok\n",
         "ok\n"},  // nor a graphics command and its line feed
    };
    for (const Row& r : rows) {
        LogRig rig;
        rig.tt.GoOnline();
        ASSERT_TRUE(StartLog(rig.tt.t, rig.path));
        EXPECT_TRUE(rig.tt.t.log.LogActive);
        rig.tt.Feed(r.received);
        EXPECT_EQ(FileText(rig.path), r.logged) << testing::PrintToString(r.received);
        StopLog(rig.tt.t.log, *rig.tt.t.io.log);
        EXPECT_FALSE(rig.tt.t.log.LogActive);
        EXPECT_EQ(FileText(rig.path), r.logged);
    }
    LogRig rig;
    ASSERT_TRUE(StartLog(rig.tt.t, rig.path));
    rig.tt.Feed("\t");
    EXPECT_EQ(rig.tt.t.screen.CurCol, 9);
    EXPECT_EQ(FileText(rig.path), "\t");
}

// A 60-line listing logged twice, plain and with stamps: every stamped line
// starts with the local time its first byte was logged at, in order, and
// what follows the stamps is the plain log to the byte. The calendar moves
// through the clock seam, 7 ms a line, across a second and a minute.
TEST(OutputLog, TimestampedLinesAreThePlainLogAfterTheirStamps) {
    setenv("TZ", "UTC", 1);
    tzset();
    constexpr int64_t kStart = 1798977599950;  // 2027-01-03T11:59:59.950Z
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i)
        lines.push_back(std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) + "\"" + (i % 7 ? "" : "\x1b[K") +
                        "\r\n");
    LogRig plain, stamped;
    stamped.tt.t.log.LogTimestamps = true;
    for (LogRig* rig : {&plain, &stamped}) {
        rig->tt.GoOnline();
        ASSERT_TRUE(StartLog(rig->tt.t, rig->path));
        rig->tt.wallClock.Set(kStart);
        for (const std::string& line : lines) {
            rig->tt.Feed(line);
            rig->tt.wallClock.Advance(7);
        }
        StopLog(rig->tt.t.log, *rig->tt.t.io.log);
    }
    const std::string plainText = FileText(plain.path), stampedText = FileText(stamped.path);
    ASSERT_EQ(
        plainText.size(), 60u * 2 + [&] {
            size_t n = 0;
            for (const std::string& l : lines) n += l.size() - 2 - (l.find('\x1b') != std::string::npos ? 3 : 0);
            return n;
        }());
    const std::regex stamp(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}) )");
    std::string rest;
    std::vector<std::string> stamps;
    for (size_t at = 0; at < stampedText.size();) {
        const size_t end = stampedText.find('\n', at);
        const std::string line = stampedText.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, stamp)) << "line " << stamps.size() + 1 << ": " << line;
        stamps.push_back(m[1]);
        rest += line.substr(m.length(0));
        at = end == std::string::npos ? stampedText.size() : end + 1;
    }
    ASSERT_EQ(stamps.size(), 60u);
    EXPECT_EQ(rest, plainText);
    EXPECT_EQ(stamps.front(), "2027-01-03T11:59:59.950");
    EXPECT_EQ(stamps[8], "2027-01-03T12:00:00.006");  // the second and the minute turned
    EXPECT_EQ(stamps.back(), "2027-01-03T12:00:00.363");
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    unsetenv("TZ");
    tzset();
}

// Every byte drawn by a pump tick is in the file when the tick ends, before
// the window shows it; a stop leaves the file complete.
TEST(OutputLog, CurrentAfterEveryPumpTick) {
    LogRig rig;
    ASSERT_TRUE(StartLog(rig.tt.t, rig.path));
    std::string expected;
    for (int tick = 0; tick < 20; ++tick) {
        const std::string line = "line " + std::to_string(tick) + "\r\n";
        rig.tt.Receive(line + "\x1b[K");
        Timer2Timer(rig.tt.t);
        expected += line;
        ASSERT_EQ(FileText(rig.path), expected);
    }
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);  // not logging: nothing happens
    EXPECT_EQ(FileText(rig.path), expected);
}

// Outside the pump (a character echoed locally while offline) a byte is in
// the file as soon as it is drawn.
TEST(OutputLog, LocalEchoIsInTheFileAtOnce) {
    LogRig rig;
    ASSERT_TRUE(StartLog(rig.tt.t, rig.path));
    rig.tt.Feed("rx ");
    for (char c : std::string("typed\r")) {
        OutputChar(rig.tt.t, static_cast<uint8_t>(c));
        EXPECT_EQ(FileText(rig.path).back(), c);
    }
    EXPECT_EQ(FileText(rig.path), "rx typed\r");
}

TEST(OutputLog, StartingEmptiesTheFile) {
    LogRig rig;
    {
        std::ofstream old(rig.path, std::ios::binary);
        old << "an earlier session";
    }
    ASSERT_TRUE(StartLog(rig.tt.t, rig.path));
    EXPECT_EQ(FileText(rig.path), "");
    rig.tt.Feed("one");
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    ASSERT_TRUE(StartLog(rig.tt.t, rig.path));  // the same name again
    rig.tt.Feed("two");
    EXPECT_EQ(FileText(rig.path), "two");
    // Starting while logging closes the first file complete.
    const std::string other = rig.folder + "/other.txt";
    ASSERT_TRUE(StartLog(rig.tt.t, other));
    rig.tt.Feed("three");
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    EXPECT_EQ(FileText(rig.path), "two");
    EXPECT_EQ(FileText(other), "three");
    unlink(other.c_str());
}

TEST(OutputLog, AFileThatCannotBeOpenedStartsNothing) {
    LogRig rig;
    for (const std::string& path : {rig.folder + "/no/such/folder.txt", rig.folder, std::string()}) {
        EXPECT_FALSE(StartLog(rig.tt.t, path)) << path;
        EXPECT_FALSE(rig.tt.t.log.LogActive);
    }
    rig.tt.Feed("still drawn");
    EXPECT_EQ(rig.tt.Text(1), "still drawn");
    EXPECT_TRUE(rig.tt.messages.texts.empty());
}

// The log opens what it is given without waiting, and refuses what is no
// file for a log with one reason; a terminal or /dev/null named on purpose
// is taken.
TEST(OutputLog, OnlyPlainFilesAndDevicesAreLogsAndNothingWaits) {
    LogRig rig;
    const std::string fifo = rig.folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a reader: a plain open would not fail
    struct Row {
        std::string path;
        bool opens;
        const char* why;
    } rows[] = {
        {fifo, false, "is a pipe (FIFO), not a file"},
        {rig.folder, false, "is a folder, not a file"},
        {"/dev/null", true, ""},
        {rig.path, true, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(StartLog(rig.tt.t, r.path), r.opens) << r.path;
        EXPECT_EQ(rig.sink.OpenError(), r.why) << r.path;
        StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    }
    close(reader);
    unlink(fifo.c_str());
}

// The same file as paste source and log: the paste is read, and the log
// refuses the file while the paste runs instead of emptying the program.
TEST(OutputLog, TheFileBeingPastedIsNeverEmptied) {
    LogRig rig;
    const std::string program = "10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n";
    std::ofstream(rig.path, std::ios::binary) << program;
    const std::string link = rig.folder + "/same.bas";
    ASSERT_EQ(symlink(rig.path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(PasteFromFile(rig.tt.t.paste, rig.tt.t.pasteOptions, rig.tt.t.log, rig.tt.t.io, rig.path));
    EXPECT_FALSE(StartLog(rig.tt.t, link));  // another name for the same file
    EXPECT_EQ(rig.sink.OpenError(), "is the file being pasted; it is left as it is");
    EXPECT_FALSE(rig.tt.t.log.LogActive);
    EXPECT_EQ(FileText(rig.path), program);
    // The other way round: the log's file is not pasted back into the port.
    CancelPaste(rig.tt.t.paste);
    ASSERT_TRUE(StartLog(rig.tt.t, link));
    rig.tt.Feed("READY\r\n");
    std::string why;
    EXPECT_FALSE(PasteFromFile(rig.tt.t.paste, rig.tt.t.pasteOptions, rig.tt.t.log, rig.tt.t.io, rig.path, &why));
    EXPECT_EQ(why, "is the output log being written");
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    EXPECT_EQ(FileText(rig.path), "READY\r\n");
    unlink(link.c_str());
}

// A file's tabs reach the paste's summary, as a clipboard's do.
TEST(PasteFileLoad, CountsTheTabsItRemoved) {
    LogRig rig;
    std::ofstream(rig.path, std::ios::binary) << "10 PRINT\t1\t\n20 END\t\n";
    PasteFileLoad load(rig.tt.t.paste, rig.tt.t.pasteOptions, rig.tt.t.log, rig.tt.t.io);
    std::string why;
    ASSERT_TRUE(load.Start(rig.path, &why, 4));
    while (!load.Step(&why, 4)) {
    }
    EXPECT_EQ(why, "");
    EXPECT_EQ(rig.tt.t.paste.Echo.TabsRemoved, 3);
}

// A large file is read in slices between the window's events: the paste
// starts after the last one, and while it is read the log refuses it too.
TEST(OutputLog, AFileReadInSlicesIsKeptFromTheLogToo) {
    LogRig rig;
    std::string program;
    for (int i = 1; i <= 300; ++i) program += std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) + "\"\r\n";
    std::ofstream(rig.path, std::ios::binary) << program;
    PasteFileLoad load(rig.tt.t.paste, rig.tt.t.pasteOptions, rig.tt.t.log, rig.tt.t.io);
    std::string why;
    const size_t slice = 1024;  // a few slices for this file
    ASSERT_TRUE(load.Start(rig.path, &why, slice));
    ASSERT_TRUE(load.Busy());
    EXPECT_EQ(rig.tt.t.paste.PastePos, 0);
    EXPECT_FALSE(StartLog(rig.tt.t, rig.path));
    int steps = 1;
    while (!load.Step(&why, slice)) ++steps;
    EXPECT_GE(steps, static_cast<int>(program.size() / slice));
    EXPECT_EQ(why, "");
    EXPECT_EQ(rig.tt.t.paste.PastePos, 1);
    EXPECT_EQ(rig.tt.t.paste.PasteLen, static_cast<int32_t>(program.size() - 300));  // CR LF became CR
    EXPECT_FALSE(StartLog(rig.tt.t, rig.path));
    EXPECT_EQ(FileText(rig.path), program);
    // Cancelled while reading (the menu, Alt+Z, the reset): nothing pasted,
    // and the file is free again.
    CancelPaste(rig.tt.t.paste);
    ASSERT_TRUE(load.Start(rig.path, &why, slice));
    CancelPaste(rig.tt.t.paste);
    EXPECT_TRUE(load.Step(&why, slice));
    EXPECT_FALSE(load.Busy());
    EXPECT_EQ(why, "");
    EXPECT_EQ(rig.tt.t.paste.PastePos, 0);
    EXPECT_TRUE(StartLog(rig.tt.t, rig.path));
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    // A clipboard paste started while the file is read wins.
    std::ofstream(rig.path, std::ios::binary) << program;
    ASSERT_TRUE(load.Start(rig.path, &why, slice));
    ASSERT_TRUE(StartPaste(rig.tt.t.paste, rig.tt.t.pasteOptions, "RUN\r"));
    while (!load.Step(&why, slice)) {
    }
    EXPECT_EQ(rig.tt.t.paste.PasteText, "RUN\r");
}

// A full disk: logging stops at the first byte that cannot be written, said
// once on standard error and once in the trace, and the screen goes on. No
// message box: the screen must not stop for it.
TEST(OutputLog, AWriteFailureStopsLoggingAndSaysSoOnce) {
    LogRig rig;
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "in a pump tick" : "byte by byte");
        rig.tt.trace.lines.clear();
        ASSERT_TRUE(StartLog(rig.tt.t, "/dev/full"));
        EXPECT_TRUE(rig.tt.t.log.LogActive);
        if (batched) {
            LogTickBatch batch(rig.tt.t);
            rig.tt.Feed("abc\r\ndef");
        } else {
            rig.tt.Feed("abc\r\ndef");
        }
        EXPECT_FALSE(rig.tt.t.log.LogActive);
        EXPECT_EQ(rig.tt.Text(2), "def");
        EXPECT_TRUE(rig.tt.messages.texts.empty());
        EXPECT_EQ(
            rig.tt.trace.lines,
            std::vector<std::string>{"NOTE: logging stopped: the log file cannot be written: No space left on device"});
        rig.tt.Feed("\x1b[2J\x1b[H");
    }
    EXPECT_EQ(rig.Warnings(),
              "vexlume: the log /dev/full cannot be written: No space left on device; logging stopped\n"
              "vexlume: the log /dev/full cannot be written: No space left on device; logging stopped\n");
    // Logging can start again elsewhere.
    ASSERT_TRUE(StartLog(rig.tt.t, rig.path));
    rig.tt.Feed("g");
    StopLog(rig.tt.t.log, *rig.tt.t.io.log);
    EXPECT_EQ(FileText(rig.path), "g");
}

}  // namespace
}  // namespace vex::test

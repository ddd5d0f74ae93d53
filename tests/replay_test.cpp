// The replay tool: its report (in the JSON form people attach to bug
// reports), the bounds that keep its memory flat, the work a picture alone
// leaves out, and how its command line fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <fstream>

#include "app/replay/replay.h"
#include "app/replay/replay_input.h"
#include "app/replay/replay_report.h"
#include "gui_app.h"
#include "replay_tool_run.h"
#include "temp_tree.h"

namespace vex::test {
namespace {

TEST(Replay, JsonCarriesScreenCursorRepliesTraceAndLog) {
    EnsureGuiApp();
    // The stream asks for the cursor (ESC[6n) while it stands at row 3, column 9, then moves it to
    // row 2, column 4. So the reply must hold 3;9 while the final state reads column 4, row 2. The
    // ENQ between them adds the \x06 after that reply.
    ReplayResult r = Replay("ab\xb3\r\n\x1b[3;9H\x1b[6n\x1b[31;44m\x05\x1b[5;20r\x1b[2;4H\x10PLOT 3,4\r", 9);
    // Stops here on a wrong row count, since the next line indexes the first row.
    ASSERT_EQ(r.screen.size(), 24u);
    EXPECT_EQ(r.screen[0], "ab\xb3" + std::string(77, ' '));
    EXPECT_EQ(r.col, 4);
    EXPECT_EQ(r.row, 2);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(r.fg, 1);
    EXPECT_EQ(r.bg, 4);
    EXPECT_EQ(r.replies, "\x1b[3;9R\x06");
    // Only the printed text and its line end reach the log; the escape sequences, the ENQ and the
    // PLOT command stay out.
    EXPECT_EQ(r.log, "ab\xb3\r\n");
    EXPECT_TRUE(r.gfxShown);
    EXPECT_EQ(r.gfxLitPixels, 1u);
    // 80 columns by 24 rows at font size 9 make cells of 8 by 12 pixels: 640 by 288.
    EXPECT_EQ(r.picture.size(), QSize(640, 288));
    std::string json = FormatJson(r);
    EXPECT_NE(json.find("{\"input_bytes\":47,\"screen\":[\"ab\\u00b3 "), std::string::npos);
    EXPECT_NE(json.find("\"cursor\":[4,2],\"region\":[5,20],\"fg\":1,\"bg\":4,"), std::string::npos);
    EXPECT_NE(json.find("\"graphics\":{\"shown\":1,\"pen\":[255,0,0],\"width\":1,\"position\":[0,0],\"lit\":1}"),
              std::string::npos);
    EXPECT_NE(json.find("\"replies\":\"\\u001b[3;9R\\u0006\",\"replies_bytes\":7"), std::string::npos);
    EXPECT_NE(json.find("\"000002  PASS: <ESC>[6n\""), std::string::npos);
    EXPECT_NE(json.find("\"log\":\"ab\\u00b3\\u000d\\u000a\",\"log_bytes\":5"), std::string::npos);
}

TEST(Replay, LongStreamsPassTheRingInPieces) {
    EnsureGuiApp();
    std::string s(200000, 'x');
    s += "\r\nend";
    ReplayResult r = Replay(s, 12);
    // 200000 characters fill 2500 rows of 80, so the screen has long been scrolling and the line
    // after the break lands on the bottom row.
    EXPECT_EQ(r.screen[23].substr(0, 3), "end");
    // Font size 12 gives cells of 12 by 16 pixels: 80 * 12 = 960 and 24 * 16 = 384.
    EXPECT_EQ(r.picture.size(), QSize(960, 384));
    EXPECT_EQ(r.logBytes, s.size());
}

// Whatever the length of the input, the report keeps the newest entries of
// each kind, oldest first, and counts all of them.
TEST(Replay, ReportKeepsTheNewestWithinBoundsAndCountsAll) {
    EnsureGuiApp();
    std::string s;
    // Each kind gets its own overflow: 1500 sequences for the trace, 5000 ENQs for the replies and
    // 70003 characters for the log. The totals below also show that the kinds do not count into
    // one another.
    for (int i = 0; i < 1500; ++i) s += "\x1b[m";
    s += std::string(5000, '\x05');
    s += std::string(70000, 'x') + "END";
    ReplayResult r = Replay(s, 9);

    // An assertion, because front() and back() on an empty trace would be undefined.
    ASSERT_EQ(r.trace.size(), kReplayTraceLines);
    EXPECT_EQ(r.traceLines, 1500u);
    // Entries keep their number from the whole run: with 1000 of 1500 kept, the oldest left is
    // 1500 - 1000 + 1 = 501.
    EXPECT_EQ(r.trace.front(), "000501  PASS: <ESC>[m");
    EXPECT_EQ(r.trace.back(), "001500  PASS: <ESC>[m");
    EXPECT_EQ(r.replies, std::string(kReplayReplyBytes, '\x06'));
    EXPECT_EQ(r.replyBytes, 5000u);
    // Must hold before the next line, where size() - 4 would wrap around on a log shorter than
    // four bytes.
    ASSERT_EQ(r.log.size(), kReplayLogBytes);
    EXPECT_EQ(r.log.substr(r.log.size() - 4), "xEND");
    EXPECT_EQ(r.logBytes, 70003u);

    std::string text = FormatText(r);
    EXPECT_NE(text.find("\nreplies (the last 4096 of 5000 bytes): \\x06\\x06"), std::string::npos);
    EXPECT_NE(text.find("\ntrace (the last 1000 of 1500 lines):\n  000501  PASS: <ESC>[m\n"), std::string::npos);
    EXPECT_NE(text.find("\nmessages:\n"), std::string::npos);
}

// A picture alone needs no trace and no log: neither is formatted or kept,
// and the screen comes out the same.
TEST(Replay, PictureAloneFormatsNoTraceAndKeepsNoLog) {
    EnsureGuiApp();
    const std::string s = "\x1b[1;31mred\x1b[0m \x10LINE 0,0,50,50\r\nnext\x1b[6n";
    // Only trace and log are switched off; the font size stays at its default, which has to draw
    // the same picture as the 9 given to the full replay below.
    Replayer lean(ReplayOptions{.trace = false, .log = false});
    lean.Feed(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    ReplayResult r = lean.Result();
    ReplayResult full = Replay(s, 9);
    EXPECT_EQ(r.traceLines, 0u);
    EXPECT_TRUE(r.trace.empty());
    EXPECT_EQ(r.logBytes, 0u);
    // The same input does yield trace lines when tracing is on, so the zero above comes from the
    // option and not from the input.
    EXPECT_EQ(full.traceLines, 4u);
    EXPECT_EQ(r.screen, full.screen);
    EXPECT_EQ(r.replies, full.replies);
    EXPECT_EQ(lean.Picture(), full.picture);
}

TEST(ReplayInput, ReadErrorMidwayEndsTheFeedAndSaysWhere) {
    EnsureGuiApp();
    Replayer replayer;
    int calls = 0;
    // Stands in for read(): a byte count on success, or -1 with the reason in errno. The first two
    // calls fill the whole buffer and the third fails, so exactly two chunks arrive.
    FeedEnd end = FeedAll(replayer, [&](uint8_t* buf, size_t n) -> long {
        if (++calls == 3) {
            errno = EIO;
            return -1;
        }
        std::fill(buf, buf + n, uint8_t{'a'});
        return static_cast<long>(n);
    });
    EXPECT_EQ(end.error, EIO);
    EXPECT_EQ(end.bytes, 2 * kReplayChunkBytes);
    // What was fed before the error stays in the replayer, so a report can still be made from it.
    EXPECT_EQ(replayer.Result().inputBytes, 2 * kReplayChunkBytes);
}

// One run of the tool. Status 0 means it worked, 1 that reading or writing failed, and 2 that the
// command line was wrong and the usage text is shown.
struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;  // the start of what is written on err
    const char* out;  // the start of what is written on out
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// "@file" and "@dir" in a case stand for a capture and the folder holding it.
std::string Expand(std::string s, const std::string& file, const std::string& dir) {
    // The search starts over from the front after each replacement, so the path put in must not
    // itself contain the mark, or the loop would not end.
    for (size_t at; (at = s.find("@file")) != std::string::npos;) s.replace(at, 5, file);
    for (size_t at; (at = s.find("@dir")) != std::string::npos;) s.replace(at, 4, dir);
    return s;
}

class ReplayTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ReplayTool, ExitStatusAndOneLineSayWhatHappened) {
    // A folder per case, removed after it: ctest runs the cases side by side.
    const TempTree tree;
    const std::string& dir = tree.Root();
    ASSERT_FALSE(dir.empty());
    const ToolCase& c = GetParam();
    const std::string file = tree.Path("capture.bin");
    // The temporary stream closes at the end of this statement, so all 6 bytes are on disk before
    // the tool opens the file.
    std::ofstream(file, std::ios::binary) << "hi\x1b[6n";
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, file, dir));
    const std::string err = Expand(c.err, file, dir);

    ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, err.size()), err) << run.err;
    // The usage text of status 2 is not held to one line.
    if (c.status == 1) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out);
    // An empty prefix matches any output, so a case that expects none needs this exact comparison.
    if (*c.out == '\0') {
        EXPECT_EQ(run.out, "");
    }
}

// The case names become test names, so they must be unique and made of letters, digits or
// underscores. A directory can be opened for reading on Linux and fails only at the read, hence
// "cannot read" there but "cannot open" for the missing file. /dev/full accepts the open and fails
// writes with "No space left on device".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayTool,
    ::testing::Values(
        ToolCase{"TextByDefault", {"@file"}, 0, "", "input: 6 bytes\nscreen:\n|hi "},
        ToolCase{"JsonOnRequest", {"@file", "--report", "json"}, 0, "", "{\"input_bytes\":6,"},
        ToolCase{"JsonFlag", {"--json", "@file"}, 0, "", "{\"input_bytes\":6,"},
        ToolCase{"NoReport", {"@file", "--report", "none"}, 0, "", ""},
        ToolCase{"Help", {"--help"}, 0, "", "usage: vexlume-replay"},
        ToolCase{"Version", {"--version"}, 0, "", "vexlume-replay " VEXLUME_TEST_VERSION "\n"},
        ToolCase{"Directory", {"@dir"}, 1, "vexlume-replay: cannot read @dir: Is a directory\n", ""},
        ToolCase{"MissingFile", {"@dir/none.bin"}, 1, "vexlume-replay: cannot open @dir/none.bin: No such file", ""},
        ToolCase{"PictureNotWritten",
                 {"@file", "--report", "none", "--png", "@dir/no/such/x.png"},
                 1,
                 "vexlume-replay: cannot write @dir/no/such/x.png: No such file or directory\n",
                 ""},
        ToolCase{"PictureToAFullDisk",
                 {"@file", "--report", "none", "--png", "/dev/full"},
                 1,
                 "vexlume-replay: cannot write /dev/full: No space left on device\n",
                 ""},
        ToolCase{"UnknownOption", {"--bogus"}, 2, "usage: vexlume-replay", ""},
        ToolCase{"UnknownReport", {"@file", "--report", "xml"}, 2, "usage: vexlume-replay", ""},
        ToolCase{"BadFontSize", {"@file", "--font-size", "10"}, 2, "usage: vexlume-replay", ""},
        ToolCase{"MissingValue", {"@file", "--png"}, 2, "usage: vexlume-replay", ""},
        ToolCase{"TwoInputs", {"@file", "@file"}, 2, "usage: vexlume-replay", ""}),
    [](const ::testing::TestParamInfo<ToolCase>& row) { return std::string(row.param.name); });

// A picture cut short by the disk: one line, status 1, and no half a PNG
// left behind. The file size limit plays the full disk.
TEST(ReplayToolOutput, APictureCutShortLeavesNoFile) {
    std::string dir = ::testing::TempDir();
    const std::string input = dir + "/replay_cut.bin", png = dir + "/replay_cut.png";
    std::ofstream(input, std::ios::binary) << "hi";
    // Clears a picture left by an earlier run, so the check at the end speaks of this run alone.
    unlink(png.c_str());
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ kills the process that writes past the limit. Ignored, it lets the write
    // fail with EFBIG, which is the "File too large" expected below; so this comes before the
    // limit is lowered.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, since a lowered hard limit could not be raised again without
    // privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ToolRun run = RunTool({input, "--report", "none", "--png", png});
    // The limit goes back before the signal handler: the other way round, a large write in between
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vexlume-replay: cannot write " + png + ": File too large\n");
    EXPECT_NE(access(png.c_str(), F_OK), 0) << "a partial picture was left";
    unlink(input.c_str());
}

// Started with standard input closed: said so, not read from whatever took
// descriptor 0.
TEST(ReplayToolOutput, AClosedStandardInputIsSaidSo) {
    EnsureGuiApp();
    const char* argv[] = {"vexlume-replay"};
    char* errBuf = nullptr;
    size_t errLen = 0;
    std::FILE* err = open_memstream(&errBuf, &errLen);
    // The -1 takes the place of the standard input descriptor, so the test need not close its own.
    // With no file among the arguments, the tool turns to that descriptor.
    const int status = RunReplayTool(1, argv, stdout, err, -1);
    // The buffer and its length are valid only once the stream is flushed or closed, so this
    // precedes their use. The buffer then belongs to the caller, who frees it.
    std::fclose(err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::string(errBuf, errLen), "vexlume-replay: standard input is closed; name a file or give it input\n");
    std::free(errBuf);
}

}  // namespace
}  // namespace vex::test

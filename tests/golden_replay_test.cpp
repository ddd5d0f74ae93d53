// Golden sessions: captured byte streams under tests/golden/ replayed by the
// tool, each report compared line by line with NAME.expected.txt. After a
// deliberate change, scripts/regen-golden.sh rewrites the expected reports;
// read their diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/replay/replay.h"
#include "app/replay/replay_report.h"
#include "replay_tool_run.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// The build passes the directory in as a macro; making it a path lets the tests below join file
// names with the / operator.
const fs::path kGoldenDir = VEXLUME_GOLDEN_DIR;

// Each capture's name without its .bin. A directory iterator gives entries in no set order, so
// sorting keeps the order of the tests the same between machines.
std::vector<std::string> SessionNames() {
    std::vector<std::string> names;
    // Just the last extension counts: x.expected.txt has .txt and is passed over.
    for (const fs::directory_entry& e : fs::directory_iterator(kGoldenDir))
        if (e.path().extension() == ".bin") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes as stored, line ends included. A file that can't be opened reads as an empty string,
// so a lacking report shows up in LineDiff as expected lines that aren't there.
std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// getline gives no extra empty line after a final newline: "a\nb\n" and "a\nb" both give two
// lines. LineDiff has to allow for that.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// Empty when the texts are equal; otherwise the first differing lines with
// their numbers, expected above actual.
std::string LineDiff(const std::string& expected, const std::string& actual) {
    if (expected == actual) return {};
    const std::vector<std::string> e = Lines(expected), a = Lines(actual);
    std::string out;
    int shown = 0;
    const size_t n = std::max(e.size(), a.size());
    // Lines are compared by index, with no realigning, so one inserted line can make all later
    // ones differ. Stopping at eight keeps the failure message readable.
    for (size_t i = 0; i < n && shown < 8; ++i) {
        // Null stands for a text that has already ended; a real empty line is still a line and
        // compares as one.
        const std::string* el = i < e.size() ? &e[i] : nullptr;
        const std::string* al = i < a.size() ? &a[i] : nullptr;
        if (el && al && *el == *al) continue;
        out += "line " + std::to_string(i + 1) + ":\n";
        out += "  expected: " + (el ? *el : std::string("(no line)")) + "\n";
        out += "  actual:   " + (al ? *al : std::string("(no line)")) + "\n";
        ++shown;
    }
    // Reached for "a\n" against "a": unequal texts whose split lines all match.
    if (shown == 0) out += "the texts differ only in their line ends\n";
    out += "(" + std::to_string(e.size()) + " lines expected, " + std::to_string(a.size()) + " actual)\n";
    return out;
}

TEST(GoldenSessions, EverySessionHasItsExpectedReport) {
    const std::vector<std::string> names = SessionNames();
    // With an empty directory the loop below would check nothing and pass, hence the minimum.
    EXPECT_GE(names.size(), 3u);
    for (const std::string& name : names)
        EXPECT_TRUE(fs::exists(kGoldenDir / (name + ".expected.txt"))) << name << ".expected.txt is missing";
}

TEST(GoldenSessions, DiffShowsTheFirstDifferingLines) {
    EXPECT_EQ(LineDiff("a\nb\n", "a\nb\n"), "");
    EXPECT_EQ(LineDiff("a\nb\nc\n", "a\nB\nc\nd\n"),
              "line 2:\n  expected: b\n  actual:   B\n"
              "line 4:\n  expected: (no line)\n  actual:   d\n"
              "(3 lines expected, 4 actual)\n");
}

class GoldenSession : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenSession, ReplayGivesTheExpectedReport) {
    const fs::path bin = kGoldenDir / (GetParam() + ".bin");
    const std::string expected = ReadFile(kGoldenDir / (GetParam() + ".expected.txt"));
    ToolRun run = RunTool({bin.string()});
    // A failed run stops here and shows the tool's error text instead of a diff of a partial
    // report.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string diff = LineDiff(expected, run.out);
    EXPECT_TRUE(diff.empty()) << GetParam() << ": the report differs from " << GetParam() << ".expected.txt\n"
                              << diff << "After a deliberate change: scripts/regen-golden.sh, then read the diff.";
}

// The ring and the pump ticks cut a stream anywhere; the report must not
// depend on where.
TEST_P(GoldenSession, PiecesOfAnySizeGiveTheSameReport) {
    EnsureGuiApp();
    const std::string bytes = ReadFile(kGoldenDir / (GetParam() + ".bin"));
    // The baseline comes from the same code in one call, not from the expected file, so this test
    // can pass while the golden comparison fails.
    const std::string whole = FormatText(Replay(bytes, 9));
    // One byte at a time cuts every multi-byte sequence at each possible place. Each size gets a
    // new Replayer, since one keeps state between feeds.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{97}}) {
        Replayer replayer;
        for (size_t at = 0; at < bytes.size(); at += piece)
            replayer.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
        const std::string diff = LineDiff(whole, FormatText(replayer.Result()));
        EXPECT_TRUE(diff.empty()) << "in pieces of " << piece << ":\n" << diff;
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenSession, ::testing::ValuesIn(SessionNames()),
                         [](const ::testing::TestParamInfo<std::string>& session) {
                             // gtest accepts letters, digits and underscores in these names, so
                             // a-b is shown as a_b; GetParam() keeps the real file name. Names
                             // must stay distinct after this, as gtest refuses duplicates.
                             std::string name = session.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace vex::test

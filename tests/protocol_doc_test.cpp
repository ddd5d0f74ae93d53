// The protocol reference's examples, run: each BASIC block of
// docs/protocol.md is turned into the bytes its PRINT lines send, fed through
// vexlume-replay, and its comment lines (trace, reply, screen, graphics) are
// checked against the report. A page that drifts from the program fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay_tool_run.h"

namespace vex::test {
namespace {

// Turns a Markdown page into test cases and holds the replay tool to them. ReadExamples cuts the
// page into Examples, PrintBytes appends what each print line sends to one stream per example, and
// Replayed runs the tool on that stream through a temporary file. ReportLine and Section then pick
// out the part of the report that each expectation is compared with. Each example gets its own run
// of the tool, while the second test exercises PrintBytes alone.
struct Example {
    int line = 0;  // where its block starts in the page
    std::vector<std::string> prints;
    std::vector<std::pair<std::string, std::string>> expects;  // kind, text
};

// A page that cannot be opened gives an empty list, which the caller's minimum count turns into a
// failure. Fences must match the whole line.
std::vector<Example> ReadExamples(const std::string& path) {
    std::ifstream in(path);
    std::vector<Example> out;
    std::string line;
    bool inBlock = false;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!inBlock && line == "```basic") {
            inBlock = true;
            out.push_back({});
            out.back().line = n;
        } else if (inBlock && line == "```") {
            inBlock = false;
        } else if (inBlock && line.rfind("' ", 0) == 0) {
            // The first ": " splits, so the text may hold more of them: "' screen: a: b" gives
            // kind "screen" and text "a: b".
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) {
                // A comment without a kind is kept as "?", which no branch of the test accepts, so
                // it fails there instead of being skipped.
                out.back().expects.push_back({"?", line});
            } else {
                out.back().expects.push_back({line.substr(2, colon - 2), line.substr(colon + 2)});
            }
        } else if (inBlock) {
            // Blank lines land here too, and PrintBytes refuses them.
            out.back().prints.push_back(line);
        }
    }
    return out;
}

// The bytes one PRINT line sends: string literals and CHR$(n), joined by
// ';'; without a ';' at the end PRINT adds CR LF. False for anything else.
bool PrintBytes(const std::string& line, std::string& bytes) {
    const std::string kPrint = "PRINT ";
    if (line.rfind(kPrint, 0) != 0) return false;
    size_t i = kPrint.size();
    bool endsWithSemicolon = false;
    while (i < line.size()) {
        // Cleared for each item, so only a ';' with nothing after it survives the loop: "a";"b"
        // still ends in CR LF.
        endsWithSemicolon = false;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            bytes += line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (line.compare(i, 5, "CHR$(") == 0) {
            const size_t close = line.find(')', i);
            if (close == std::string::npos) return false;
            // For CHR$(13) at i = 6 the ')' is at 13, so two digits are taken from position 11.
            const int code = std::stoi(line.substr(i + 5, close - i - 5));
            if (code < 0 || code > 255) return false;
            bytes += static_cast<char>(code);
            i = close + 1;
        } else {
            return false;
        }
        if (i < line.size()) {
            // A refusal here leaves the earlier items in bytes; the caller must not use them as a
            // whole line.
            if (line[i] != ';') return false;
            endsWithSemicolon = true;
            ++i;
        }
    }
    if (!endsWithSemicolon) bytes += "\r\n";
    return true;
}

// The report's value for a "kind: value" line.
std::string ReportLine(const std::string& report, const std::string& kind) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(kind + ": ", 0) == 0) return line.substr(kind.size() + 2);
    return {};
}

// The report's part between "trace:" and "messages:", or the screen rows.
std::string Section(const std::string& report, const std::string& from, const std::string& to) {
    const size_t a = report.find(from);
    // Searching from a on ignores an earlier occurrence of the end marker. The result keeps the
    // from heading and stops before to.
    const size_t b = report.find(to, a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return {};
    return report.substr(a, b - a);
}

// Any failure, from creating the file to a nonzero exit status, comes back as an empty string,
// which the caller asserts against.
std::string Replayed(const std::string& bytes) {
    char name[] = "/tmp/vexlume-protocol-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    // A short write is only remembered here, so that the file is still closed and removed below.
    const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    const ToolRun run = RunTool({name});
    unlink(name);
    return whole && run.status == 0 ? run.out : std::string();
}

TEST(ProtocolReference, EveryExampleDoesWhatThePageSays) {
    const std::vector<Example> examples = ReadExamples(VEXLUME_DOCS_DIR "/protocol.md");
    ASSERT_GE(examples.size(), 10u) << "the page's examples were not found";
    for (const Example& e : examples) {
        SCOPED_TRACE("protocol.md line " + std::to_string(e.line));
        // Shared by all the example's print lines, so one command may be built up over several of
        // them.
        std::string bytes;
        for (const std::string& p : e.prints) EXPECT_TRUE(PrintBytes(p, bytes)) << "not a PRINT line: " << p;
        ASSERT_FALSE(e.prints.empty());
        ASSERT_FALSE(e.expects.empty()) << "an example says nothing of what it does";
        const std::string report = Replayed(bytes);
        ASSERT_FALSE(report.empty());
        for (const auto& [kind, text] : e.expects) {
            if (kind == "trace") {
                // The indent and the newline make a mere beginning of a trace entry insufficient.
                EXPECT_NE(Section(report, "trace:", "messages:").find("  " + text + "\n"), std::string::npos)
                    << text << "\n"
                    << report;
            } else if (kind == "reply") {
                // Compared whole, unlike the screen and graphics texts, which may be just a part
                // of what the report shows.
                EXPECT_EQ(ReportLine(report, "replies"), text) << report;
            } else if (kind == "screen") {
                EXPECT_NE(Section(report, "screen:", "cursor:").find(text), std::string::npos) << text << "\n"
                                                                                               << report;
            } else if (kind == "graphics") {
                EXPECT_NE(ReportLine(report, "graphics").find(text), std::string::npos) << text << "\n" << report;
            } else {
                ADD_FAILURE() << "unknown kind of comment: " << kind << ": " << text;
            }
        }
    }
}

// The reader's BASIC, as the test reads it.
TEST(ProtocolReference, PrintLinesBecomeTheirBytes) {
    std::string bytes;
    EXPECT_TRUE(PrintBytes("PRINT CHR$(16);\"LINE 1,2,3,4\";CHR$(13);", bytes));
    EXPECT_EQ(bytes, "\x10LINE 1,2,3,4\r");
    bytes.clear();
    EXPECT_TRUE(PrintBytes("PRINT \"ok\"", bytes));
    EXPECT_EQ(bytes, "ok\r\n");
    // In order: lower-case keyword, bare name, unclosed literal, code above 255, items without a
    // ';' between them.
    for (const char* bad : {"print \"x\"", "PRINT X", "PRINT \"open", "PRINT CHR$(300);", "PRINT \"a\" \"b\""}) {
        bytes.clear();
        EXPECT_FALSE(PrintBytes(bad, bytes)) << bad;
    }
}

}  // namespace
}  // namespace vex::test

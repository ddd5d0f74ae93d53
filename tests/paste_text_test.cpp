// The text of a paste: clipboard bytes, a file's lines, and the normalisation,
// which must give exactly what its five steps give when done one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "texttools/paste_text.h"

namespace vex::test {
namespace {

// The five steps as stated, each over the whole text: slow, and plainly right.
std::string NormaliseStepByStep(std::string s) {
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at + 1, 1);
    for (char& c : s)
        if (c == '\n') c = '\r';
    for (size_t i = s.size(); i-- > 0;)
        if (static_cast<uint8_t>(s[i]) < 32 && s[i] != '\r') s.erase(i, 1);
    for (size_t at; (at = s.find(" \r")) != std::string::npos;) s.erase(at, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Normalised(std::string s) {
    NormalisePaste(s);
    return s;
}

TEST(NormalisePaste, Cases) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"ab\r\n\nc", "ab\rc"},  // the empty line between them is lost
        {"a\nb\n", "a\rb\r"},
        {"a\n\nb", "a\r\rb"},
        {"a\r\rb", "a\r\rb"},
        {"a\n\r\nb", "a\r\rb"},
        {"a\r\t\nb", "a\r\rb"},  // a control between CR and LF keeps them apart
        {"x\ty\fz\x1b[1m\x01", "xyz[1m"},
        {"    \r", "\r"},  // a line of blanks becomes an empty line
        {"a  \t \r b  ", "a\r b"},
        {"\x7f\x80\xff\xa0", "\x7f\x80\xff\xa0"},
        {std::string("a\0b", 3), "ab"},
        {"  \t\x01 ", ""},
        {"", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Normalised(r.in), r.out) << r.in;
        EXPECT_EQ(NormaliseStepByStep(r.in), r.out) << r.in;
    }
}

// Every text of up to seven bytes over the bytes that matter.
TEST(NormalisePaste, MatchesTheStepsOnEveryShortText) {
    const char alphabet[] = {'a', ' ', '\r', '\n', '\t', '\xff'};
    const int k = sizeof alphabet;
    for (int len = 0; len <= 7; ++len) {
        int count = 1;
        for (int i = 0; i < len; ++i) count *= k;
        for (int code = 0; code < count; ++code) {
            std::string s;
            for (int i = 0, c = code; i < len; ++i, c /= k) s += alphabet[c % k];
            ASSERT_EQ(Normalised(s), NormaliseStepByStep(s)) << testing::PrintToString(s);
        }
    }
}

TEST(JoinLines, EveryLineEndsInCrLf) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"", ""},
        {"abc", "abc\r\n"},  // a last line without a line end still gets one
        {"abc\r\n", "abc\r\n"},
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {std::string("ab\0cd\r\n", 7), "ab\r\n"},  // a NUL ends the text
        {std::string("a\r\n\0b", 5), "a\r\n"},
        {std::string("\0abc", 4), ""},
        {"\t x \x01", "\t x \x01\r\n"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(JoinLines(r.in), r.out) << testing::PrintToString(r.in);
        // Fed a byte at a time, as the reader's pieces may split a CR LF.
        LineJoiner j;
        for (char c : r.in) j.Feed(std::string_view(&c, 1));
        EXPECT_EQ(j.Finish(), r.out) << testing::PrintToString(r.in);
    }
}

TEST(ClipboardTextBytes, Windows1252WithQuestionMarks) {
    struct Row {
        std::string utf8, bytes;
    } rows[] = {
        {"Ab\r\n", "Ab\r\n"},
        {"\xc3\xa9\xc3\xbf\xc2\xa0", "\xe9\xff\xa0"},          // é ÿ no-break space
        {"\xe2\x82\xac\xe2\x80\x9c\xc5\x93", "\x80\x93\x9c"},  // € “ œ
        {"\xc2\x81\xc2\x80", "\x81?"},                         // U+0081 is 0x81; U+0080 has no byte
        {"\xe4\xb8\xad\xf0\x9f\x98\x80!", "?\?!"},             // 中 and an emoji
        {"a\xff\xc3(\xed\xa0\x80\xc0\xafz", "a?\?(?????z"},    // not UTF-8: one ? per byte
        {std::string("ab\0cd", 5), "ab"},                      // ends at the NUL
    };
    for (const Row& r : rows) EXPECT_EQ(ClipboardTextBytes(r.utf8), r.bytes) << r.utf8;
}

class TempFile {
public:
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/vexlume-paste-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) path.clear();
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

TEST(LoadTextFile, ReadsLinesAndRefusesWhatItCannotRead) {
    // Larger than one read, with a CR LF across the boundary of two.
    std::string big(65535, 'x');
    big += "\r\nend";
    TempFile f(big);
    ASSERT_FALSE(f.path.empty());
    EXPECT_EQ(LoadTextFile(f.path), JoinLines(big));

    TempFile binary(std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(100000, '\x01'));
    EXPECT_EQ(LoadTextFile(binary.path), "MZ\x90\r\n");

    EXPECT_EQ(LoadTextFile("/tmp/vexlume-no-such-file"), std::nullopt);
    EXPECT_EQ(LoadTextFile("/tmp"), std::nullopt);
}

// Every source that gives no text says why, and none makes the reader wait:
// a FIFO with no writer would block a plain open for good.
TEST(ReadTextFile, EachSourceWithoutTextNamesWhatIsWrong) {
    char dirName[] = "/tmp/vexlume-paste-src-XXXXXX";
    const std::string dir = mkdtemp(dirName);
    const std::string fifo = dir + "/fifo", sock = dir + "/sock", sparse = dir + "/huge";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    {
        // Past the limit without a byte on the disk.
        const int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxPasteBytes) + 1), 0);
        close(fd);
    }
    TempFile empty(""), nulFirst(std::string("\0PRINT 1\r\n", 11)), program("10 PRINT 1\n");
    const FileId programId = ReadTextFile(program.path).id;
    ASSERT_TRUE(programId.Known());
    struct Row {
        const char* what;
        std::string path;
        FileId avoid;
        TextFileFault fault;
        const char* text;
    };
    const Row rows[] = {
        {"empty file", empty.path, {}, TextFileFault::Empty, "is empty"},
        {"NUL first", nulFirst.path, {}, TextFileFault::StartsWithNul, "starts with a NUL byte (a binary file?)"},
        {"FIFO", fifo, {}, TextFileFault::NotAFile, "is a pipe (FIFO), not a text file"},
        {"socket", sock, {}, TextFileFault::NotAFile, "is a socket, not a text file"},
        {"folder", dir, {}, TextFileFault::NotAFile, "is a folder, not a text file"},
        {"over the limit", sparse, {}, TextFileFault::TooLarge, "is too large to paste (2 GiB at most)"},
        {"the log", program.path, programId, TextFileFault::IsTheLog, "is the output log being written"},
        {"missing", dir + "/none", {}, TextFileFault::CannotOpen, "cannot be opened: No such file or directory"},
        {"endless device of NULs",
         "/dev/zero",
         {},
         TextFileFault::StartsWithNul,
         "starts with a NUL byte (a binary file?)"},
        {"device with nothing", "/dev/null", {}, TextFileFault::Empty, "is empty"},
    };
    for (const Row& r : rows) {
        auto future = std::async(std::launch::async, [&r] { return ReadTextFile(r.path, r.avoid); });
        if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked open go, then fail.
            close(open(r.path.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << r.what << ": the read waits";
            continue;
        }
        const TextFileLoad load = future.get();
        EXPECT_FALSE(load.text) << r.what;
        EXPECT_EQ(load.fault, r.fault) << r.what;
        EXPECT_EQ(TextFileFaultText(load), r.text) << r.what;
    }
    EXPECT_EQ(ReadTextFile(program.path).text, "10 PRINT 1\r\n");
    close(s);
    unlink(sock.c_str());
    unlink(fifo.c_str());
    unlink(sparse.c_str());
    rmdir(dir.c_str());
}

// A large file is normalised slice by slice as it is read: whatever the
// cut (inside CR LF, between blanks and their CR, in trailing blanks), the
// result is the one the whole text gives.
TEST(PasteNormaliser, AnyCutGivesWhatTheWholeTextGives) {
    const std::string texts[] = {
        std::string("10 PRINT 1  \r\n\n20 GOTO 10\t\r\r\n  \n30 END   "),
        std::string("a \r\n\n\nb  \x01 \x7f\xff\r  "),
        std::string("   \n\n  \t"),
    };
    for (const std::string& text : texts) {
        // The summary's count of tabs removed, however the text was cut.
        const auto tabs = static_cast<int32_t>(std::count(text.begin(), text.end(), '\t'));
        std::string whole = text;
        NormalisePaste(whole);
        for (size_t piece = 1; piece <= text.size(); ++piece) {
            PasteNormaliser n;
            std::string grown;
            for (size_t at = 0; at < text.size(); at += piece) {
                grown.append(text, at, piece);
                n.Run(grown);
            }
            EXPECT_EQ(n.Finish(grown), tabs) << "pieces of " << piece;
            EXPECT_EQ(grown, whole) << "pieces of " << piece;
        }
        // The same through the file reader, a few bytes a step.
        TempFile f(text);
        TextFileReader reader;
        ASSERT_TRUE(reader.Open(f.path, {}, true));
        while (!reader.Step(3)) {
        }
        std::string joined = JoinLines(text);
        NormalisePaste(joined);
        const TextFileLoad load = reader.Take();
        EXPECT_EQ(load.text, joined);
        EXPECT_EQ(load.tabs, tabs);
    }
}

}  // namespace
}  // namespace vex::test

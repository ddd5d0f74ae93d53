// The listing cleaner: what boards print after LIST, as a table, whole and
// a byte at a time.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "param_name.h"
#include "texttools/listing_text.h"

namespace vex::test {
namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string received;  // what the board printed after the command went
    std::string listing;   // the file, LF line ends
};

// The classic slow editor's echo of LIST: each character, then CR, the
// coloured prompt and the line again, ESC [ K.
std::string RedrawnEcho(const std::string& command, const std::string& prompt) {
    std::string out, line;
    for (char c : command) {
        line += c;
        out += std::string(1, c) + "\r" + prompt + line + "\x1b[K";
    }
    return out + "\r\n";
}

const std::string kColourPrompt = "\x1b[33m0310\x1b[0m ";

const Case kCases[] = {
    {"CR LF with echo and prompt", "LIST\r\n10 A\r\n20 B\r\n> ", "10 A\n20 B\n"},
    {"LF alone", "LIST\n10 A\n20 B\n> ", "10 A\n20 B\n"},
    {"redrawn echo coloured prompt", RedrawnEcho("LIST", kColourPrompt) + "10 A\r\n20 B\r\n" + kColourPrompt,
     "10 A\n20 B\n"},
    {"echo in lower case", "list\r\n10 A\r\n> ", "10 A\n"},
    {"no echo", "10 A\r\n20 B\r\n> ", "10 A\n20 B\n"},
    {"first line only ends like the command", "10 REM BLIST\r\n> ", "10 REM BLIST\n"},
    {"blank lines around", "LIST\r\n\r\n10 A\r\n\r\n20 B\r\n\r\n> ", "10 A\n\n20 B\n"},
    {"rub out with backspaces", "LIST\r\n10 PRINZ\b \bT 1\r\n> ", "10 PRINT 1\n"},
    {"CR and a shorter line with erase", "LIST\r\n10 LONGER LINE\r10 SHORT\x1b[K\r\n> ", "10 SHORT\n"},
    {"CR overwrite without erase", "LIST\r\n10 ABCDEF\r10 XY\r\n> ", "10 XYCDEF\n"},
    {"erase whole line", "LIST\r\nJUNK\x1b[2K\r10 A\r\n> ", "10 A\n"},
    {"cursor left and delete", "LIST\r\n10 ABXC\x1b[2D\x1b[P\r\n> ", "10 ABC\n"},
    {"insert blanks", "LIST\r\n10 AC\x1b[D\x1b[@B\r\n> ", "10 ABC\n"},
    {"cursor right pads", "LIST\r\n10\x1b[3CA\r\n> ", "10   A\n"},
    {"tab to column 8", "LIST\r\n10 A\tB\r\n> ", "10 A    B\n"},
    {"modes titles and colours", "LIST\r\n\x1b[?25l\x1b]0;board\x07\x1b[1;32m10 A\x1b[0m\x1b(B\r\n> ", "10 A\n"},
    {"control bytes",
     "LIST\r\n1\x00"
     "0\x07 \x11"
     "A\x13\x05\r\n> "s,
     "10 A\n"},
    {"trailing blanks", "LIST\r\n10 A   \r\n> ", "10 A\n"},
    {"high bytes stay", "LIST\r\n10 \xb0\xe9\r\n> ", "10 \xb0\xe9\n"},
    {"cursor far right stays bounded", "LIST\r\n\x1b[99999CX\r\n10 A\r\n> ", "10 A\n"},
    {"sequence cut by CAN",
     "LIST\r\n\x1b[3\x18"
     "10 A\r\n> ",
     "10 A\n"},
    {"nothing but the prompt", "LIST\r\n> ", ""},
};

// A failure names the row, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ListingTable : public ::testing::TestWithParam<Case> {};

TEST_P(ListingTable, CleansWholeAndByteByByte) {
    const Case& c = GetParam();
    const ListingText whole = CleanListing(c.received, "LIST");
    EXPECT_EQ(whole.text, c.listing);
    // Split anywhere (inside a sequence, between CR and LF), the same.
    ListingCleaner bytewise;
    for (char b : c.received) bytewise.Feed(std::string_view(&b, 1));
    EXPECT_EQ(MakeListing(bytewise, "LIST", ListingLineEnd::Lf).text, c.listing);
}

INSTANTIATE_TEST_SUITE_P(Boards, ListingTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return ParamName(i.param.name); });

TEST(Listing, CrLfLineEndsAndCount) {
    const ListingText l = CleanListing("LIST\r\n10 A\n20 B\r\n> ", "LIST", ListingLineEnd::CrLf);
    EXPECT_EQ(l.text, "10 A\r\n20 B\r\n");
    EXPECT_EQ(l.lines, 2u);
}

// A prompt on a line of its own goes only when it is the last line and the
// board left no line open after it.
TEST(Listing, APromptLineGoesOnlyAtTheEnd) {
    EXPECT_EQ(CleanListing("LIST\r\nOk\r\n10 A\r\nOk\r\n\r\n", "LIST", ListingLineEnd::Lf, "Ok").text, "Ok\n10 A\n");
    EXPECT_EQ(CleanListing("LIST\r\n10 A\r\nOk\r\n> ", "LIST", ListingLineEnd::Lf, "Ok").text, "10 A\nOk\n");
}

TEST(Listing, ThePromptIsTheLineNotEnded) {
    ListingCleaner c;
    c.Feed("LIST\r\n10 A\r\n" + kColourPrompt);
    EXPECT_EQ(c.Partial(), "0310");
    EXPECT_EQ(c.Lines().size(), 2u);
}

}  // namespace
}  // namespace vex::test

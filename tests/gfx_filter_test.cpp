// The graphics command interpreter: the command grammar as a table, argument
// conversion, and the filter in the receive path (what is swallowed, passed
// on, traced, reported and shown).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gfx_actions.h"
#include "graphics/gfx_command.h"
#include "graphics/gfx_draw.h"
#include "graphics/gfx_filter.h"
#include "graphics/gfx_number.h"
#include "param_name.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// One row of the grammar table. On rows that must fail, letter and args are placeholders that are
// not compared.
struct CommandCase {
    const char* bytes;  // without the leading DLE and the final CR
    bool ok;
    char letter;
    std::vector<int32_t> args;
};

// The row as its command text, not as the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << '"' << c.bytes << '"'; }

class GfxCommandGrammar : public ::testing::TestWithParam<CommandCase> {};

TEST_P(GfxCommandGrammar, Parses) {
    const CommandCase& c = GetParam();
    std::string bytes = std::string("\x10") + c.bytes + "\r";
    GfxCommand cmd;
    bool ok = GfxParseCommand(bytes, '.', cmd);
    ASSERT_EQ(ok, c.ok) << c.bytes;
    // After a rejection the contents of cmd are not examined, so the parser is free to leave them
    // half filled.
    if (!ok) return;
    EXPECT_EQ(cmd.Letter, c.letter);
    // Count is the number of arguments the command takes, not the number typed: "PLOT 1,2,3" gives
    // 2 and "? 1,2" gives 0.
    ASSERT_EQ(cmd.Count, static_cast<int>(c.args.size()));
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(cmd.Args[i], c.args[i]) << "argument " << i;
}

// The rows fix these rules. Blanks, commas, semicolons and control bytes separate tokens, and a
// run of them counts as one. A sign also ends the command word, so "P-5,7" parses while "P5,7"
// does not. Too few arguments reject the command, extra ones are ignored. Lower case is accepted
// when something follows the word, as "c 1,2,3,4" shows. The literal is split after \x1F because a
// hex escape takes in every hex digit that follows, and \x1F2 would be a different escape.
INSTANTIATE_TEST_SUITE_P(
    Table, GfxCommandGrammar,
    ::testing::Values(CommandCase{"LINE 10,20,300,200", true, 'L', {10, 20, 300, 200}},
                      CommandCase{"line 10,20,300,200", true, 'L', {10, 20, 300, 200}},
                      CommandCase{"L 1 ,2;; 3,4", true, 'L', {1, 2, 3, 4}},
                      CommandCase{" \t,;L\x01\x10 1\x7F", false, 0, {}},  // DEL is not a separator
                      CommandCase{" \t,;L\x01\x10 1\x1F"
                                  "2 3\x20 4 ",
                                  true,
                                  'L',
                                  {1, 2, 3, 4}},
                      CommandCase{"P-5,7", true, 'P', {-5, 7}}, CommandCase{"P+5,7", true, 'P', {5, 7}},
                      CommandCase{"PLOT-5,7", true, 'P', {-5, 7}}, CommandCase{"P5,7", false, 0, {}},
                      CommandCase{"-5,7", false, 0, {}}, CommandCase{"P --5,7", false, 0, {}},
                      CommandCase{"", false, 0, {}}, CommandCase{" ,; ", false, 0, {}},
                      CommandCase{"LINE 1,2,3", false, 0, {}}, CommandCase{"PLOT 1,2,3", true, 'P', {1, 2}},
                      CommandCase{"PLOT 1,,2", true, 'P', {1, 2}}, CommandCase{"PLOT 2.9,-2.9", true, 'P', {2, -2}},
                      CommandCase{"PLOT 1x,2", false, 0, {}}, CommandCase{"?", true, '?', {}},
                      CommandCase{"? 1,2", true, '?', {}}, CommandCase{"CLEAR", false, 0, {}},
                      CommandCase{"CLEAR 0,0,639,287", true, 'C', {0, 0, 639, 287}},
                      CommandCase{"c 1,2,3,4", true, 'C', {1, 2, 3, 4}},
                      CommandCase{"c", false, 0, {}},  // no separator: no upper-casing
                      CommandCase{"Clear 1,2,3,4", true, 'C', {1, 2, 3, 4}},
                      CommandCase{"CLEARS 1,2,3,4", false, 0, {}}, CommandCase{"X 1,2", false, 0, {}},
                      CommandCase{"INK 255,0,0,3", true, 'I', {255, 0, 0, 3}},
                      CommandCase{"ARC 0,0,10,10,90,0", true, 'A', {0, 0, 10, 10, 90, 0}},
                      CommandCase{"A 0,0,10,10,90", false, 0, {}}, CommandCase{"FILL 5,5", true, 'F', {5, 5}},
                      CommandCase{"MOVETO 1,2", true, 'M', {1, 2}}, CommandCase{"DRAWTO 3,4", true, 'D', {3, 4}},
                      CommandCase{"SCROLL 0,0,639,287,0,-12", true, 'S', {0, 0, 639, 287, 0, -12}},
                      CommandCase{"S 0,0,1,1,2", false, 0, {}}, CommandCase{"\xC4 1,2", false, 0, {}}),
    [](const ::testing::TestParamInfo<CommandCase>& row) { return ParamName(row.param.bytes); });

// One conversion; value is not compared when ok is false.
struct NumberCase {
    const char* text;
    bool ok;
    int32_t value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class GfxNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GfxNumber, Converts) {
    const NumberCase& c = GetParam();
    // No row expects 12345, so a conversion that reports success without writing its result is
    // caught.
    int32_t v = 12345;
    ASSERT_EQ(GfxParseNumber(c.text, '.', v), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(v, c.value) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GfxNumber,
    ::testing::Values(NumberCase{"0", true, 0}, NumberCase{"+17", true, 17}, NumberCase{"-17", true, -17},
                      NumberCase{"007", true, 7}, NumberCase{"2.9", true, 2}, NumberCase{"-2.9", true, -2},
                      NumberCase{"-0.5", true, 0}, NumberCase{"5.", true, 5}, NumberCase{".75", true, 0},
                      NumberCase{"1e3", true, 1000}, NumberCase{"-2.5E1", true, -25}, NumberCase{"1.5e-3", true, 0},
                      NumberCase{"123456e-3", true, 123}, NumberCase{"1E+2", true, 100},
                      NumberCase{"2147483647", true, 2147483647}, NumberCase{"2147483648", true, INT32_MIN},
                      NumberCase{"4294967295", true, -1}, NumberCase{"4294967296", true, 0},
                      NumberCase{"-4294967297", true, -1}, NumberCase{"9223372036854775807", true, -1},
                      NumberCase{"-9223372036854775808", true, 0}, NumberCase{"9223372036854775808", false, 0},
                      NumberCase{"-9223372036854775809", false, 0}, NumberCase{"9223372036854775807.99", true, -1},
                      NumberCase{"1e19", false, 0}, NumberCase{"0e999999999999", true, 0},
                      NumberCase{"0000000000000000000000000001", true, 1}, NumberCase{"1e-999999999999", true, 0},
                      NumberCase{"", false, 0}, NumberCase{"-", false, 0}, NumberCase{".", false, 0},
                      NumberCase{"1e", false, 0}, NumberCase{"1e+", false, 0}, NumberCase{"e5", false, 0},
                      NumberCase{"1.2.3", false, 0}, NumberCase{"0x10", false, 0}, NumberCase{"1,5", false, 0},
                      NumberCase{"+-1", false, 0}, NumberCase{"12a", false, 0}),
    [](const ::testing::TestParamInfo<NumberCase>& row) { return "Text_" + ParamName(row.param.text); });

TEST(GfxNumberLocale, TheLocalesSeparatorMarksTheFraction) {
    int32_t v = 0;
    EXPECT_TRUE(GfxParseNumber("2,9", ',', v));
    EXPECT_EQ(v, 2);
    // With a comma as the decimal mark, the dot stops being part of a number at all.
    EXPECT_FALSE(GfxParseNumber("2.9", ',', v));
}

// The filter in the receive path, on a terminal with a 640 x 288 layer.
class GfxFilterPath : public ::testing::Test {
protected:
    GfxFilterPath() { GfxSetUp(tt.t.gfx, tt.t.cell); }
    uint32_t At(int x, int y) const { return tt.t.gfx.Row(y)[x]; }
    // Feeds bytes straight into the filter; returns everything it gave back.
    std::string Filter(std::string_view bytes) {
        std::string passed;
        ShortString out;
        for (char c : bytes) {
            // out is reused for each byte, so the filter has to leave it empty when it holds or
            // swallows one; stale contents would be appended again. The cast keeps bytes from 0x80
            // up from turning negative where char is signed.
            GfxFilter(tt.t, static_cast<uint8_t>(c), out);
            passed.append(out.View());
        }
        return passed;
    }
    TestTerminal tt;
};

TEST_F(GfxFilterPath, AcceptedCommandDrawsTracesShowsAndSwallowsTheNextLineFeed) {
    EXPECT_FALSE(tt.t.gfx.Visible);
    // Nothing comes back, the closing CR included, so an accepted command leaves no trace in the
    // text stream.
    EXPECT_EQ(Filter("\x10LINE 10,20,300,200\r"), "");
    EXPECT_EQ(At(10, 20), kGfxRed);
    EXPECT_TRUE(tt.t.gfx.Visible);
    // The swallow is only armed here; the line feed itself arrives in a later call, as the check
    // with "\nAB\n" shows.
    EXPECT_TRUE(tt.t.gfxFilter.GfxSkipLF);
    EXPECT_FALSE(tt.t.gfxFilter.GfxActive);
    EXPECT_EQ(tt.t.gfxFilter.GfxBuf.len, 0);
    ASSERT_EQ(tt.trace.lines.size(), 1u);
    // A trace line is a six-digit number, two spaces and the verdict. The DLE is spelled out and
    // the CR is left off.
    EXPECT_EQ(tt.trace.lines[0], "000001  PASS: <DLE>LINE 10,20,300,200");
    EXPECT_EQ(Filter("\nAB\n"), "AB\n") << "only the first line feed is swallowed";
    EXPECT_FALSE(tt.t.gfxFilter.GfxSkipLF);
}

TEST_F(GfxFilterPath, RejectedCommandComesBackWholeAndShowsAsText) {
    tt.Feed("\x10LINE 1,2,3\r\n");
    EXPECT_EQ(tt.Text(1), "LINE 1,2,3");
    EXPECT_EQ(tt.t.screen.CurRow, 2) << "the CR and the line feed reach the screen";
    ASSERT_EQ(tt.trace.lines.size(), 1u);
    EXPECT_EQ(tt.trace.lines[0], "000001  FAIL: <DLE>LINE 1,2,3");
    EXPECT_FALSE(tt.t.gfx.Visible);
    EXPECT_FALSE(tt.t.gfxFilter.GfxSkipLF);

    // A DLE followed at once by CR is an empty command, and both bytes are handed back.
    EXPECT_EQ(Filter("\x10\r"), "\x10\r");
    EXPECT_EQ(tt.trace.lines.back(), "000002  FAIL: <DLE>");
    EXPECT_EQ(Filter("\x10P5,7\r"), "\x10P5,7\r");

    // A rejection leaves a pending line-feed swallow in place.
    Filter("\x10PLOT 1,1\r");
    // The expected text has no line feed: Q is rejected, yet the swallow armed by the PLOT before
    // it still takes the \n.
    EXPECT_EQ(Filter("\x10Q\r\n"), std::string("\x10Q\r"));
}

// A digit right after the letter is no command, and the trace says why in
// the line after the FAIL; a sign there, or any other failure, says nothing more.
TEST_F(GfxFilterPath, ADigitRightAfterTheLetterSaysWhy) {
    const std::string why = " is no command: put a blank or a comma between them, as ";
    // The note needs a one-letter word that names a command with arguments: LINE1 is a longer
    // word, ? takes no arguments and Q is unknown, so those rows expect none. The note shows the
    // letter in upper case, and its example ends in 20,230 whatever was typed.
    struct Row {
        const char* bytes;
        const char* verdict;  // the trace line's, after its number
        std::string note;     // empty: no NOTE line
    } rows[] = {
        {"\x10P20,230\r", "FAIL: <DLE>P20,230", "NOTE: a digit right after the letter P" + why + "P 20,230"},
        {"\x10l1,2,3,4\r", "FAIL: <DLE>l1,2,3,4", "NOTE: a digit right after the letter L" + why + "L 20,230"},
        {"\x10LINE1,2,3,4\r", "FAIL: <DLE>LINE1,2,3,4", ""},
        {"\x10P-5,7\r", "PASS: <DLE>P-5,7", ""},
        {"\x10?5\r", "FAIL: <DLE>?5", ""},
        {"\x10Q5\r", "FAIL: <DLE>Q5", ""},
        {"\x10LINE 1,2,3\r", "FAIL: <DLE>LINE 1,2,3", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        tt.trace.lines.clear();
        Filter(r.bytes);
        ASSERT_FALSE(tt.trace.lines.empty());
        // Skipping 8 characters, six digits and two spaces, keeps the rows independent of the
        // running number.
        EXPECT_EQ(tt.trace.lines[0].substr(8), r.verdict);
        // Whatever follows the verdict is compared as a whole, so an unexpected extra line fails
        // too.
        std::vector<std::string> notes(tt.trace.lines.begin() + 1, tt.trace.lines.end());
        EXPECT_EQ(notes, r.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.note});
    }
    // Nobody reads a hidden trace: neither the FAIL nor its NOTE is written.
    tt.trace.lines.clear();
    tt.trace.shown = false;
    Filter("\x10P20,230\r");
    EXPECT_TRUE(tt.trace.lines.empty());
}

TEST_F(GfxFilterPath, CommandLengthLimit) {
    // 250 bytes, DLE and CR included, are parsed.
    std::string cmd = "\x10PLOT 3,4";
    // The command so far is 9 bytes; 240 blanks bring it to 249 and the CR to 250. Trailing blanks
    // are separators and do not disturb the parse.
    cmd.append(249 - cmd.size(), ' ');
    cmd += '\r';
    ASSERT_EQ(cmd.size(), 250u);
    EXPECT_EQ(Filter(cmd), "");
    EXPECT_EQ(At(3, 4), kGfxRed);

    // The 251st byte rejects, even when it is the CR; all 251 come back.
    std::string longer = "\x10PLOT 5,6";
    longer.append(250 - longer.size(), ' ');
    longer += '\r';
    ASSERT_EQ(longer.size(), 251u);
    // The first 250 bytes are held back without any output, since a CR could still complete the
    // command.
    EXPECT_EQ(Filter(longer.substr(0, 250)), "");
    EXPECT_EQ(Filter(longer.substr(250)), longer);
    EXPECT_EQ(At(5, 6), kGfxBlack);
    // The sum is 8 for the number and its spaces, 11 for "FAIL: <DLE>", and 249 for the 251 bytes
    // less the DLE and the last one.
    EXPECT_EQ(tt.trace.lines.back().size(), 8 + 11 + 249u) << "traced without DLE and the last byte";

    // A command whose CR never comes is released by its 251st byte.
    std::string endless = "\x10" + std::string(300, 'x');
    // The DLE and 250 x's are released together by the 251st byte. The filter is then outside a
    // command, so the other 50 pass straight through.
    EXPECT_EQ(Filter(endless), "\x10" + std::string(250, 'x') + std::string(50, 'x'));
}

TEST_F(GfxFilterPath, SizeReport) {
    tt.GoOnline();
    tt.Feed("\x10?\r");
    EXPECT_EQ(tt.device.sent, "640, 288\r");
    tt.Feed("\x10? 7,8\r");
    // sent accumulates, so the second report follows the first; the arguments after ? change
    // nothing.
    EXPECT_EQ(tt.device.sent, "640, 288\r640, 288\r");

    TestTerminal big(12, 16);
    GfxSetUp(big.t.gfx, big.t.cell);
    big.GoOnline();
    big.Feed("\x10?\r");
    // The layer covers 80 columns by 24 rows of cells: 80 x 12 = 960 and 24 x 16 = 384.
    EXPECT_EQ(big.device.sent, "960, 384\r");

    // Offline the report goes nowhere, but the command is still accepted.
    TestTerminal offline;
    GfxSetUp(offline.t.gfx, offline.t.cell);
    offline.Feed("\x10?\r");
    EXPECT_EQ(offline.device.sent, "");
    EXPECT_EQ(offline.trace.lines.back(), "000001  PASS: <DLE>?");
}

TEST_F(GfxFilterPath, LineFeedSwallowOutlivesTextAndCommands) {
    tt.Feed("\x10PLOT 1,1\rText\r\n");
    EXPECT_EQ(tt.Text(1), "Text");
    // Rows count from 1, so the cursor is still on the row that holds the text.
    EXPECT_EQ(tt.t.screen.CurRow, 1) << "the line feed after the text was swallowed";

    // A line feed inside a command while the swallow is pending is not
    // stored: it does not separate the tokens around it.
    Filter("\x10PLOT 1,1\r");
    // Had the line feed been stored, it would have split the word into PL and OT, and the command
    // would have been rejected.
    EXPECT_EQ(Filter("\x10PL\nOT 9,9\r"), "");
    EXPECT_EQ(At(9, 9), kGfxRed);
    EXPECT_EQ(tt.trace.lines.back(), "000003  PASS: <DLE>PLOT 9,9");
}

TEST_F(GfxFilterPath, DleInsideACommandIsASeparator) {
    // The second DLE neither restarts nor ends the command. The literal is split because \x103
    // would be read as a single escape.
    EXPECT_EQ(Filter("\x10P 2\x10"
                     "3\r"),
              "");
    EXPECT_EQ(At(2, 3), kGfxRed);
    EXPECT_EQ(Filter("plain\x05"), "plain\x05") << "bytes outside a command pass one by one";
}

TEST_F(GfxFilterPath, ClearingHidesAndAnyAcceptedCommandShows) {
    tt.Feed("\x10PLOT 1,1\r");
    ASSERT_TRUE(tt.t.gfx.Visible);
    // Clearing resets both the pixels and the visibility, and the next accepted command has to
    // bring the layer back.
    GfxClearLayer(tt.t.gfx);
    EXPECT_FALSE(tt.t.gfx.Visible);
    EXPECT_EQ(At(1, 1), kGfxBlack);
    tt.Feed("\x10PLOT -5,-5\r");
    EXPECT_TRUE(tt.t.gfx.Visible) << "even a command that draws nothing visible";
}

TEST_F(GfxFilterPath, AllCommandsThroughThePump) {
    // Draws a closed square from (10, 10) to (20, 20) and fills it. The literals are split where a
    // command starts with A, C, D or F, because those letters are hex digits and would join the
    // \x10 escape; INK and MOVETO need no split.
    tt.Feed(
        "\x10INK 0,255,0,1\r\x10MOVETO 10,10\r\x10"
        "DRAWTO 20,10\r\x10"
        "DRAWTO 20,20\r"
        "\x10"
        "DRAWTO 10,20\r\x10"
        "DRAWTO 10,10\r\x10"
        "FILL 15,15\r");
    EXPECT_EQ(At(15, 15), 0xFF00FF00u);
    // Column 21 lies just outside the outline, so ink there would mean that the fill leaked.
    EXPECT_EQ(At(21, 15), kGfxBlack);
    tt.Feed("\x10SCROLL 0,0,639,287,100,0\r");
    // The shift of 100 carries the pixel from column 15 to 115, and the columns it uncovers turn
    // black.
    EXPECT_EQ(At(115, 15), 0xFF00FF00u);
    EXPECT_EQ(At(15, 15), kGfxBlack);
    tt.Feed(
        "\x10"
        "CLEAR 100,0,639,287\r");
    EXPECT_EQ(At(115, 15), kGfxBlack);
    tt.Feed(
        "\x10"
        "ARC 100,100,200,200,0,0\r");
    // Two equal angles draw the whole ellipse, whose top is at the middle of the box's upper edge.
    // The pen is still green, so neither the scroll nor the clear touched it.
    EXPECT_EQ(At(150, 100), 0xFF00FF00u);
    // Seven commands in the first feed, then SCROLL, CLEAR and ARC.
    EXPECT_EQ(tt.trace.lines.size(), 10u);
    for (const std::string& line : tt.trace.lines) EXPECT_NE(line.find("PASS: <DLE>"), std::string::npos) << line;
    EXPECT_EQ(tt.Text(1), "");
}

// Hostile arguments end in bounded work with a sensible picture.
TEST_F(GfxFilterPath, HostileCommandsComplete) {
    tt.Feed("\x10INK 255,255,255,2147483647\r\x10LINE 5,5,6,6\r");
    // A line near one corner reaches the opposite one as well, because the pen is wider than the
    // layer.
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(639, 287), 0xFFFFFFFFu);
    tt.Feed(
        "\x10INK 255,0,0,1\r\x10"
        "CLEAR 0,0,640,288\r");
    // The two ends are 4294967295 apart on both axes, more than 32 bits can hold signed. The line
    // is the diagonal x = y, so it must pass through (100, 100).
    tt.Feed("\x10LINE -2147483648,-2147483648,2147483647,2147483647\r");
    EXPECT_EQ(At(100, 100), kGfxRed);
    tt.Feed(
        "\x10"
        "ARC -2000000000,-2000000000,2000000000,2000000000,17,300\r");
    tt.Feed(
        "\x10"
        "ARC -2147483648,-2147483648,2147483647,2147483647,1e9,-1e9\r");
    tt.Feed(
        "\x10"
        "FILL 1,0\r");
    tt.Feed("\x10SCROLL -2147483648,-2147483648,2147483647,2147483647,2147483647,-2147483648\r");
    // The pixel's source would be column 100 - 2147483647, far off the layer, and what comes from
    // there is black.
    EXPECT_EQ(At(100, 100), kGfxBlack);
    // These numbers fit in 64 bits, so they are accepted and cut to 32: 99999999999 becomes
    // 1215752191, still far wider than the rectangle.
    tt.Feed("\x10SCROLL 0,0,639,287,99999999999,-99999999999\r");
    tt.Feed(
        "\x10"
        "CLEAR 2147483647,2147483647,-2147483648,-2147483648\r");
    // The eleven lines are two INK, two LINE, two CLEAR, two ARC, one FILL and two SCROLL
    // commands.
    ASSERT_EQ(tt.trace.lines.size(), 11u);
    for (const std::string& line : tt.trace.lines) EXPECT_NE(line.find("PASS: <DLE>"), std::string::npos) << line;
}

TEST(GfxLayerActions, SetUpResetAndResize) {
    TestTerminal tt(12, 16);
    // The reference is used through all the steps below, so setting up and resizing are seen to
    // act on the terminal's own layer.
    GfxLayer& g = tt.t.gfx;
    GfxSetUp(tt.t.gfx, tt.t.cell);
    EXPECT_EQ(GfxWidth(g), 960);
    EXPECT_EQ(GfxHeight(g), 384);
    EXPECT_EQ(g.PenColor, kGfxRed);
    EXPECT_EQ(g.PenWidth, 1);
    EXPECT_FALSE(g.Visible);

    tt.Feed("\x10INK 0,0,255,4\r\x10MOVETO 7,8\r");
    // Restores the red, one-pixel pen that setting up gives, after INK has changed both colour and
    // width.
    GfxResetPen(tt.t.gfx);
    EXPECT_EQ(g.PenColor, kGfxRed);
    EXPECT_EQ(g.PenWidth, 1);
    EXPECT_EQ(g.PenX, 7) << "the reset keeps the pen position";
    EXPECT_EQ(g.PenY, 8);

    // A font change: new size, all black, drawing state and visibility kept.
    tt.Feed("\x10INK 0,0,255,3\r\x10PLOT 1,1\r");
    // The cell is changed first because GfxResize takes the new dimensions from it: 80 x 10 = 800
    // and 24 x 18 = 432.
    tt.t.cell.Width = 10;
    tt.t.cell.Height = 18;
    GfxResize(tt.t.gfx, tt.t.cell);
    EXPECT_EQ(GfxWidth(g), 800);
    EXPECT_EQ(GfxHeight(g), 432);
    // This pixel was plotted in blue before the resize and lies inside the new layer too, so black
    // here shows that the old picture was not carried over.
    EXPECT_EQ(g.Row(1)[1], kGfxBlack);
    EXPECT_EQ(g.PenColor, 0xFF0000FFu);
    EXPECT_EQ(g.PenWidth, 3);
    EXPECT_TRUE(g.Visible);
}

}  // namespace
}  // namespace vex::test

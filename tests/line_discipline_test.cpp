#include <gtest/gtest.h>

#include <string>

#include "param_name.h"
#include "session/commands/keyboard.h"
#include "session/setup/settings.h"
#include "terminal_fixture.h"
#include "text/output_log.h"

namespace vex::test {
namespace {

// The in-map's four settings, by their command-line words.
InLineEndMap MapOf(std::string_view words) { return *ParseMapIn(words); }

std::string MapAll(InLineEndMap map, std::string_view in) {
    std::string out;
    for (char c : in) {
        uint8_t mapped[2];
        const int n = map.Map(static_cast<uint8_t>(c), mapped);
        out.append(reinterpret_cast<const char*>(mapped), static_cast<size_t>(n));
    }
    return out;
}

struct InMapRow {
    const char* map;     // --map-in's words
    const char* ending;  // the line end the board sends, between the surroundings
    const char* mapped;  // what the interpreters must see instead
};

// Around each line end: an escape sequence before and after (the SGR and a
// cursor report must still be decided as sequences), and a graphics command
// whose end is a CR (an LF right after it is swallowed by the interpreter).
constexpr const char* kBefore = "A\x1b[1m";
constexpr const char* kAfter =
    "\x1b[6nB\x10"
    "CLEAR 0,0,9,9";

class InMap : public ::testing::TestWithParam<InMapRow> {};

// The screen, the log, the trace and the replies of a terminal given the
// mapped stream are those of one given the mapped bytes themselves.
TEST_P(InMap, InterpretersSeeTheMappedBytes) {
    const InMapRow& row = GetParam();
    // The ending twice: once as plain text's, once as the graphics command's.
    const std::string stream = std::string(kBefore) + row.ending + kAfter + row.ending + "C";
    const std::string expected = std::string(kBefore) + row.mapped + kAfter + row.mapped + "C";
    ASSERT_EQ(MapAll(MapOf(row.map), stream), expected);

    TestTerminal mapped, plain;
    for (TestTerminal* tt : {&mapped, &plain}) {
        tt->GoOnline();
        ASSERT_TRUE(StartLog(tt->t, "log"));
    }
    mapped.t.discipline.In = MapOf(row.map);
    mapped.Feed(stream);
    plain.Feed(expected);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(mapped.Text(r), plain.Text(r)) << "row " << r;
    EXPECT_EQ(mapped.t.screen.CurRow, plain.t.screen.CurRow);
    EXPECT_EQ(mapped.t.screen.CurCol, plain.t.screen.CurCol);
    EXPECT_EQ(mapped.log.bytes, plain.log.bytes);
    EXPECT_EQ(mapped.trace.lines, plain.trace.lines);
    EXPECT_EQ(mapped.device.sent, plain.device.sent);  // the cursor report
}

INSTANTIATE_TEST_SUITE_P(LineEnds, InMap,
                         ::testing::Values(InMapRow{"none", "\r", "\r"}, InMapRow{"none", "\n", "\n"},
                                           InMapRow{"none", "\r\n", "\r\n"}, InMapRow{"none", "\n\r", "\n\r"},
                                           // A lone LF also returns the carriage.
                                           InMapRow{"lf", "\r", "\r"}, InMapRow{"lf", "\n", "\r\n"},
                                           InMapRow{"lf", "\r\n", "\r\n"}, InMapRow{"lf", "\n\r", "\r\n\r"},
                                           // A lone CR also feeds a line; CR LF and LF CR are pairs.
                                           InMapRow{"cr", "\r", "\r\n"}, InMapRow{"cr", "\n", "\n"},
                                           InMapRow{"cr", "\r\n", "\r\n"}, InMapRow{"cr", "\n\r", "\n\r"},
                                           InMapRow{"lf,cr", "\r", "\r\n"}, InMapRow{"lf,cr", "\n", "\r\n"},
                                           InMapRow{"lf,cr", "\r\n", "\r\n"}, InMapRow{"lf,cr", "\n\r", "\r\n\r"}),
                         [](const ::testing::TestParamInfo<InMapRow>& row) {
                             std::string ending;
                             for (const char* c = row.param.ending; *c; ++c) ending += *c == '\r' ? "Cr" : "Lf";
                             return ParamName(std::string("Map ") + row.param.map + " " + ending);
                         });

TEST(InMap, AnLfMapCompletesAGraphicsCommandEndedByLfAlone) {
    TestTerminal tt;
    tt.t.discipline.In.LoneLfReturns = true;
    tt.Feed(
        "\x10"
        "CLEAR 0,0,9,9\nX");
    ASSERT_EQ(tt.trace.lines.size(), 1u);
    EXPECT_NE(tt.trace.lines[0].find("PASS: <DLE>CLEAR"), std::string::npos) << tt.trace.lines[0];
    EXPECT_EQ(tt.Text(1), "X");  // the LF after the command's CR was swallowed
}

TEST(InMap, APairSplitAcrossPumpTicksIsStillAPair) {
    TestTerminal tt;
    tt.t.discipline.In.LoneCrFeeds = true;
    tt.Feed("one\r");
    tt.Feed("\ntwo");
    EXPECT_EQ(tt.Text(1), "one");
    EXPECT_EQ(tt.Text(2), "two");  // one feed, not two
}

struct EnterRow {
    const char* word;
    bool echo;
    const char* sent;
    int rowAfter;  // 0-based row of the cursor after "hi" and Enter
};

class EnterAndEcho : public ::testing::TestWithParam<EnterRow> {};

TEST_P(EnterAndEcho, EnterSendsTheChosenEndAndEchoShowsIt) {
    const EnterRow& row = GetParam();
    TestTerminal tt;
    tt.GoOnline();
    tt.t.discipline.Enter = *ParseEnterSends(row.word);
    tt.t.discipline.LocalEcho = row.echo;
    ASSERT_TRUE(StartLog(tt.t, "log"));
    for (uint8_t key : {'h', 'i', '\r'}) FormKeyPress(tt.t, key);
    EXPECT_EQ(tt.device.sent, std::string("hi") + row.sent);
    EXPECT_EQ(tt.Text(1), row.echo ? "hi" : "");
    EXPECT_EQ(tt.t.screen.CurRow - 1, row.rowAfter);
    EXPECT_EQ(tt.log.bytes, row.echo ? std::string("hi") + row.sent : "");
}

INSTANTIATE_TEST_SUITE_P(Keyboard, EnterAndEcho,
                         ::testing::Values(EnterRow{"cr", false, "\r", 0}, EnterRow{"lf", false, "\n", 0},
                                           EnterRow{"crlf", false, "\r\n", 0}, EnterRow{"cr", true, "\r", 0},
                                           EnterRow{"lf", true, "\n", 1}, EnterRow{"crlf", true, "\r\n", 1}),
                         [](const ::testing::TestParamInfo<EnterRow>& row) {
                             return ParamName(std::string("Enter ") + row.param.word + (row.param.echo ? " echo" : ""));
                         });

TEST(LocalEcho, EchoGoesThroughTheInMapAndARefusedKeyIsNotShown) {
    TestTerminal tt;
    tt.GoOnline();
    tt.t.discipline.LocalEcho = true;
    tt.t.discipline.In.LoneCrFeeds = true;
    FormKeyPress(tt.t, 'a');
    FormKeyPress(tt.t, '\r');
    EXPECT_EQ(tt.device.sent, "a\r");  // the map is the screen's, not the line's
    EXPECT_EQ(tt.t.screen.CurRow, 2);
    // An ESC typed is shown as itself, and starts no sequence that would
    // take in what the board sends next.
    FormKeyPress(tt.t, 0x1b);
    tt.Feed("[2Jok");
    EXPECT_EQ(tt.Text(2), "[2Jok");

    tt.device.failWrites = true;
    FormKeyPress(tt.t, 'z');
    EXPECT_EQ(tt.Text(2), "[2Jok");
}

TEST(LineSettings, WordsRoundTripAndBadValuesLeaveTheChoice) {
    for (const char* w : {"none", "lf", "cr", "lf,cr"}) EXPECT_EQ(MapInWords(*ParseMapIn(w)), w);
    EXPECT_EQ(MapInWords(*ParseMapIn("cr,lf")), "lf,cr");
    for (const char* bad : {"", "LF", "lf,", ",cr", "crlf", "lf;cr"}) EXPECT_FALSE(ParseMapIn(bad)) << bad;
    for (const char* w : {"cr", "lf", "crlf"}) EXPECT_EQ(EnterSendsWord(*ParseEnterSends(w)), w);
    EXPECT_FALSE(ParseEnterSends("CR LF"));

    MemorySettings store;
    LineDiscipline d;
    d.LocalEcho = true;
    d.Enter = EnterSends::CrLf;
    d.In.LoneLfReturns = true;
    SaveLineDiscipline(store, d);
    LineDiscipline back;
    ReadLineDiscipline(store, back);
    EXPECT_TRUE(back.LocalEcho);
    EXPECT_EQ(back.Enter, EnterSends::CrLf);
    EXPECT_TRUE(back.In.LoneLfReturns);
    EXPECT_FALSE(back.In.LoneCrFeeds);

    store.WriteInteger(kLocalEchoValue, 7);
    store.WriteString(kEnterSendsValue, "both");
    store.WriteString(kMapInValue, "sideways");
    ReadLineDiscipline(store, back);
    EXPECT_TRUE(back.LocalEcho);
    EXPECT_EQ(back.Enter, EnterSends::CrLf);
    EXPECT_TRUE(back.In.LoneLfReturns);
}

}  // namespace
}  // namespace vex::test

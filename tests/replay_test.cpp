// The replay tool's report: what a captured stream leaves on the screen and
// sends, in the JSON form people attach to bug reports.
#include <gtest/gtest.h>

#include "gui_app.h"
#include "app/replay.h"

namespace vex::test {
namespace {

TEST(Replay, JsonCarriesScreenCursorRepliesTraceAndLog) {
    EnsureGuiApp();
    ReplayResult r = Replay("ab\xb3\r\n\x1b[3;9H\x1b[6n\x1b[31;44m\x05\x1b[5;20r\x1b[2;4H", 9);
    ASSERT_EQ(r.screen.size(), 24u);
    EXPECT_EQ(r.screen[0], "ab\xb3" + std::string(77, ' '));
    EXPECT_EQ(r.col, 4);
    EXPECT_EQ(r.row, 2);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(r.fg, 1);
    EXPECT_EQ(r.bg, 4);
    EXPECT_EQ(r.replies, "\x1b[3;9R\x06");
    EXPECT_EQ(r.log, "ab\xb3\r\n");
    EXPECT_EQ(r.picture.size(), QSize(640, 288));
    std::string json = FormatJson(r);
    EXPECT_NE(json.find("\"screen\":[\"ab\\u00b3 "), std::string::npos);
    EXPECT_NE(json.find("\"cursor\":[4,2],\"region\":[5,20],\"fg\":1,\"bg\":4,"), std::string::npos);
    EXPECT_NE(json.find("\"replies\":\"\\u001b[3;9R\\u0006\""), std::string::npos);
    EXPECT_NE(json.find("\"000002  PASS: <ESC>[6n\""), std::string::npos);
    EXPECT_NE(json.find("\"log\":\"ab\\u00b3\\u000d\\u000a\""), std::string::npos);
}

TEST(Replay, LongStreamsPassTheRingInPieces) {
    EnsureGuiApp();
    std::string s(200000, 'x');
    s += "\r\nend";
    ReplayResult r = Replay(s, 12);
    EXPECT_EQ(r.screen[23].substr(0, 3), "end");
    EXPECT_EQ(r.picture.size(), QSize(960, 384));
    EXPECT_EQ(r.log.size(), s.size());
}

}  // namespace
}  // namespace vex::test

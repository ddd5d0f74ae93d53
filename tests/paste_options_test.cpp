// The paste's overrides: their words, their settings, where "from text
// file" opens, and the fixed delays' pace on the manual tick.
#include <gtest/gtest.h>

#include <string>

#include "base/timings.h"
#include "temp_tree.h"
#include "terminal_fixture.h"
#include "texttools/paste_engine.h"
#include "texttools/paste_options.h"

namespace vex::test {
namespace {

TEST(PasteOptions, WordsInAndOut) {
    EXPECT_EQ(ParsePasteWindow("1"), 1);
    EXPECT_EQ(ParsePasteWindow("255"), 255);
    for (const char* bad : {"", "0", "256", "16 ", "-3", "1e2", "9999999"}) EXPECT_FALSE(ParsePasteWindow(bad)) << bad;

    struct Row {
        const char* text;
        int32_t charMs, lineMs;
    } rows[] = {{"5,250", 5, 250}, {"5", 5, 0}, {"0,100", 0, 100}, {"off", -1, 0}};
    for (const Row& r : rows) {
        const auto o = ParsePasteDelay(r.text, PasteOptions{});
        ASSERT_TRUE(o) << r.text;
        EXPECT_EQ(o->CharDelayMs, r.charMs) << r.text;
        EXPECT_EQ(o->LineDelayMs, r.lineMs) << r.text;
        EXPECT_EQ(ParsePasteDelay(PasteDelayText(*o), PasteOptions{})->CharDelayMs, r.charMs) << r.text;
    }
    for (const char* bad : {"", ",", "5,", ",5", "5,5,5", "x", "60001"}) EXPECT_FALSE(ParsePasteDelay(bad, {})) << bad;
}

// Saved and read back; values out of range in a hand-edited file are ignored.
TEST(PasteOptions, Settings) {
    MemorySettings s;
    PasteOptions o;
    o.Window = 8;
    o.CharDelayMs = 3;
    o.LineDelayMs = 200;
    SavePasteOptions(s, o);
    PasteOptions back;
    ReadPasteOptions(s, back);
    EXPECT_EQ(back.Window, 8);
    EXPECT_EQ(back.CharDelayMs, 3);
    EXPECT_EQ(back.LineDelayMs, 200);
    s.WriteInteger("PasteWindow", 0);
    s.WriteInteger("PasteCharDelay", -7);
    ReadPasteOptions(s, back);
    EXPECT_EQ(back.Window, 8);
    EXPECT_EQ(back.CharDelayMs, 3);
}

// The folder last used, else the working folder, else home; a folder that
// is gone (or a file) is passed over.
TEST(PasteOptions, StartFolder) {
    TempTree tree;
    tree.Dir("a");
    tree.Dir("b");
    tree.File("f", "x");
    const std::string a = tree.Path("a"), b = tree.Path("b"), file = tree.Path("f");
    EXPECT_EQ(PasteStartFolder(a, b, "/"), a);
    EXPECT_EQ(PasteStartFolder("", b, "/"), b);
    EXPECT_EQ(PasteStartFolder(tree.Path("gone"), file, b), b);
    EXPECT_EQ(PasteStartFolder("", "", ""), "");
}

// A fixed delay per character and per line goes in place of the echo: the
// times between bytes are the user's, whatever the board answers.
TEST(PasteOptions, FixedDelaysPaceThePaste) {
    TestTerminal tt;
    tt.GoOnline();
    tt.t.pasteOptions.CharDelayMs = 10;
    tt.t.pasteOptions.LineDelayMs = 100;
    ASSERT_TRUE(StartPaste(tt.t.paste, tt.t.pasteOptions, "ab\rc"));
    std::vector<uint32_t> at;
    int32_t interval = kTimer3IdleIntervalMs;
    uint32_t next = 0;
    for (uint32_t ms = 0; ms < 1000 && tt.t.paste.PastePos != 0; ++ms, tt.ticks.Advance(1)) {
        if (ms != next) continue;
        const size_t before = tt.device.sent.size();
        interval = Timer3Timer(tt.t, interval);
        next = ms + static_cast<uint32_t>(interval);
        if (tt.device.sent.size() > before) at.push_back(ms);
    }
    EXPECT_EQ(tt.device.sent, "ab\rc");
    EXPECT_EQ(at, (std::vector<uint32_t>{0, 10, 20, 130}));

    // 0 ms a character: the line goes whole, then the line's delay.
    tt.t.pasteOptions.CharDelayMs = 0;
    ASSERT_TRUE(StartPaste(tt.t.paste, tt.t.pasteOptions, "10 A\r20 B\r"));
    EXPECT_EQ(Timer3Timer(tt.t, kTimer3IdleIntervalMs), 100);
    EXPECT_EQ(tt.device.sent.substr(4), "10 A\r");
}

}  // namespace
}  // namespace vex::test

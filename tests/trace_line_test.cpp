// The trace: line numbers, the kept list with its trimming and separators,
// what the window is told to change, the interpreter summary and how bytes
// show.
#include <gtest/gtest.h>

#include <climits>

#include "model/trace_line.h"
#include "model/trace_line_list.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Follows trace lines from AddTraceLine, which numbers them, into a TraceLineList, which trims
// them and gathers what a view has to change until TakeChanges is called. Numbered builds the text
// expected for the nth line that ListedTerminal::Lines adds, so a wrong trim or order shows up as
// a wrong number. The status tests set screen and mouse fields and read the summary back from the
// recording trace. The glyph test stands apart and covers how single bytes are shown.
std::string Numbered(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%.6d  ", n);
    return std::string(text) + "PASS: <ESC>[H";
}

TEST(TraceLine, NumberIsTheCountModuloAMillion) {
    struct Row {
        int32_t countBefore;
        const char* number;
    };
    // The number shown is the count after adding, cut to six digits: 999999 becomes 1000000 and
    // shows 000000. INT32_MAX plus one is 2147483648, which shows 483648 with no minus sign.
    for (const Row& r : {Row{0, "000001"}, Row{999998, "999999"}, Row{999999, "000000"}, Row{1000000, "000001"},
                         Row{INT32_MAX, "483648"}}) {
        TestTerminal tt;
        tt.t.display.TraceCount = r.countBefore;
        AddTraceLine(tt.t, "PASS: <ESC>", "[H");
        ASSERT_EQ(tt.trace.lines.size(), 1u);
        EXPECT_EQ(tt.trace.lines[0], std::string(r.number) + "  PASS: <ESC>[H") << r.countBefore;
    }
}

// A terminal whose trace goes into a real list, as in the window program.
struct ListedTerminal {
    ListedTerminal() : t(Seams{.ticks = &ticks, .trace = &list}) {
        BringUp(t, CellChoice{.font = std::make_shared<FakeCellFont>(8, 12)});
        // Lines sent to a hidden list are neither counted nor kept, so the list has to be shown
        // before a test adds any.
        list.SetShown(true);
    }
    void Lines(int n) {
        for (int i = 0; i < n; ++i) AddTraceLine(t, "PASS: <ESC>", "[H");
    }
    // The terminal holds pointers to ticks and list, so it is declared after them: it is built
    // last and destroyed first.
    ManualTickSource ticks{1000};
    TraceLineList list;
    Terminal t;
};

TEST(TraceLineList, KeepsTheThousandBeforeTheNewest) {
    ListedTerminal lt;
    lt.Lines(1500);
    // Before a line is added the list is cut to 1,000, so it settles at 1,001. After 1,500 lines
    // the oldest kept is number 500.
    ASSERT_EQ(lt.list.Count(), 1001u);
    EXPECT_EQ(lt.list.Line(0), Numbered(500));
    EXPECT_EQ(lt.list.Line(1000), Numbered(1500));
}

TEST(TraceLineList, SeparatorIsKeptWhileHiddenAndTrimmedLikeAnyLine) {
    ListedTerminal lt;
    lt.Lines(1000);
    lt.list.SetShown(false);
    // Each separator is two lines, a rule and an empty one, so two calls bring the list from 1,000
    // to 1,004.
    AddTraceSeparator(*lt.t.io.trace);
    AddTraceSeparator(*lt.t.io.trace);
    lt.Lines(3);  // hidden: neither counted nor kept
    EXPECT_EQ(lt.t.display.TraceCount, 1000);
    ASSERT_EQ(lt.list.Count(), 1004u) << "separators are not trimmed by themselves";
    EXPECT_EQ(lt.list.Line(1000), "________________________");
    EXPECT_EQ(lt.list.Line(1001), "");

    lt.list.SetShown(true);
    // The new line cuts the 1,004 held to 1,000 by dropping numbers 1 to 4, so number 5 comes
    // first and the first rule moves from index 1000 to 996.
    lt.Lines(1);
    ASSERT_EQ(lt.list.Count(), 1001u);
    EXPECT_EQ(lt.list.Line(0), Numbered(5));
    EXPECT_EQ(lt.list.Line(996), "________________________");
    EXPECT_EQ(lt.list.Line(1000), Numbered(1001));
}

TEST(TraceLineList, GrowsPastItsRingWithoutLosingOrder) {
    ListedTerminal lt;
    lt.Lines(1001);
    // 600 separators add 1,200 lines without any trim, 2,201 in all; the next numbered line then
    // drops 1,201 at once.
    for (int i = 0; i < 600; ++i) AddTraceSeparator(*lt.t.io.trace);
    ASSERT_EQ(lt.list.Count(), 2201u);
    EXPECT_EQ(lt.list.Line(0), Numbered(1));
    EXPECT_EQ(lt.list.Line(1000), Numbered(1001));
    EXPECT_EQ(lt.list.Line(2200), "");
    lt.Lines(1);
    ASSERT_EQ(lt.list.Count(), 1001u);
    EXPECT_EQ(lt.list.Line(1000), Numbered(1002));
}

// A copy of the list kept the way the window keeps its view.
struct Mirror {
    void Follow(TraceLineList& list) {
        TraceLineList::Changes c = list.TakeChanges();
        // The front is dropped before anything is appended, because firstNew is an index into the
        // list as it stands after trimming. The order matters: appending first would shift the
        // copy against it.
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(c.dropFront));
        for (size_t i = c.firstNew; i < list.Count(); ++i) lines.emplace_back(list.Line(i));
        scrolled = c.scroll;
    }
    std::vector<std::string> lines;
    bool scrolled = false;
};

TEST(TraceLineList, ChangesBringACopyUpToDate) {
    ListedTerminal lt;
    int notices = 0;
    lt.list.OnChange([&] { ++notices; });
    Mirror m;
    // Compares the copy with the list line by line; the text passed in tells which step went
    // wrong.
    const auto check = [&](const char* when) {
        ASSERT_EQ(m.lines.size(), lt.list.Count()) << when;
        for (size_t i = 0; i < m.lines.size(); ++i) ASSERT_EQ(m.lines[i], lt.list.Line(i)) << when << " line " << i;
    };
    // Further lines raise no second notice until TakeChanges has been called, so a burst wakes the
    // window once.
    lt.Lines(3);
    EXPECT_EQ(notices, 1) << "one notice for a run of lines";
    m.Follow(lt.list);
    check("three lines");
    EXPECT_TRUE(m.scrolled);

    AddTraceSeparator(*lt.t.io.trace);
    m.Follow(lt.list);
    check("separator");
    EXPECT_FALSE(m.scrolled) << "a separator does not scroll";

    lt.Lines(997);  // 1002 held now, the next line trims two
    m.Follow(lt.list);
    lt.Lines(1);
    m.Follow(lt.list);
    check("one line on a full list");

    lt.Lines(10000);  // a burst: the whole list is new
    // dropFront counts only lines the copy already has, 1,001 here, not the thousands that came
    // and went within the burst. firstNew is 0, so the copy is filled again from the start.
    TraceLineList::Changes c = lt.list.TakeChanges();
    EXPECT_EQ(c.dropFront, 1001u);
    EXPECT_EQ(c.firstNew, 0u);
    // One notice for each of the five runs added since a take: three lines, the separator, 997
    // lines, one line and the burst.
    EXPECT_EQ(notices, 5);
    EXPECT_FALSE(lt.list.Pending());
}

TEST(TraceLineList, SameStatusIsNoChange) {
    TraceLineList list;
    list.SetStatus("FG=7  BG=0  TM=01  BM=24");
    EXPECT_TRUE(list.TakeChanges().status);
    // Setting the same text again leaves nothing pending, so an unchanged status causes no redraw.
    list.SetStatus("FG=7  BG=0  TM=01  BM=24");
    EXPECT_FALSE(list.Pending());
    list.SetStatus("FG=1  BG=0  TM=01  BM=24");
    EXPECT_TRUE(list.TakeChanges().status);
}

TEST(TraceStatus, Text) {
    struct Row {
        int32_t fg, bg, top, bottom;
        bool mouse;
        int32_t mode;
        const char* text;
    };
    for (const Row& r : {Row{7, 0, 1, 24, false, 1, "FG=7  BG=0  TM=01  BM=24"},
                         Row{7, 0, 1, 24, true, 0, "FG=7  BG=0  TM=01  BM=24  X10"},
                         Row{7, 0, 1, 24, true, 1, "FG=7  BG=0  TM=01  BM=24  SGR"},
                         Row{3, 4, 5, 20, true, 2, "FG=3  BG=4  TM=05  BM=20  URXVT"},
                         Row{15, 0, 1, 24, true, 9, "FG=15  BG=0  TM=01  BM=24  ???"}}) {
        TestTerminal tt;
        tt.t.screen.CurFG = r.fg;
        tt.t.screen.CurBG = r.bg;
        tt.t.screen.ScrollTop = r.top;
        tt.t.screen.ScrollBottom = r.bottom;
        tt.t.input.MouseReport = r.mouse;
        tt.t.input.MouseMode = r.mode;
        UpdateTraceStatus(tt.t);
        EXPECT_EQ(tt.trace.status, r.text);
    }
}

TEST(TraceStatus, NothingWhileHidden) {
    TestTerminal tt;
    tt.trace.shown = false;
    // A hidden trace must not be sent a status at all, so the count of sets is checked rather than
    // the text.
    UpdateTraceStatus(tt.t);
    EXPECT_EQ(tt.trace.statusSets, 0);
}

TEST(TraceStatus, FollowsTheMouseModeSwitch) {
    TestTerminal tt;
    UpdateTraceStatus(tt.t);
    EXPECT_EQ(tt.trace.status, "FG=7  BG=0  TM=01  BM=24");
    // Private mode 9 turns mouse reporting on in its X10 form, and the next update picks that up
    // from the input record.
    tt.Feed("\x1b[?9h");
    UpdateTraceStatus(tt.t);
    EXPECT_EQ(tt.trace.status, "FG=7  BG=0  TM=01  BM=24  X10");
}

TEST(TraceGlyph, EveryByteShowsAsOneVisibleCharacter) {
    EXPECT_EQ(TraceGlyph('A'), u'A');
    EXPECT_EQ(TraceGlyph(' '), u' ');
    EXPECT_EQ(TraceGlyph('~'), u'~');
    EXPECT_EQ(TraceGlyph(0x00), u'\u2400');
    EXPECT_EQ(TraceGlyph(0x1B), u'\u241B');
    EXPECT_EQ(TraceGlyph('\r'), u'\u240D');
    EXPECT_EQ(TraceGlyph('\n'), u'\u240A');
    EXPECT_EQ(TraceGlyph(0x7F), u'\u2421');
    EXPECT_EQ(TraceGlyph(0xB3), u'\u2502');  // the box line the screen draws
    EXPECT_EQ(TraceGlyph(0xFF), u'\u00A0');
    // Goes through all 256 bytes so that none gives a code below 0x20 or from 0x7F to 0x9F. The
    // no-break space used for 0xFF, 0xA0, lies just past that range.
    for (int b = 0; b < 256; ++b) {
        const char16_t g = TraceGlyph(static_cast<uint8_t>(b));
        EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b << " shows as a control code";
    }
}

}  // namespace
}  // namespace vex::test

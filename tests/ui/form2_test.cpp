// The trace window through the real widget: numbering and trimming as the
// list view shows them, hiding on close, separators while hidden, visible
// control bytes, and a burst that reaches the view as one edit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "app/window/ui/form2.h"
#include "doubles/fake_font.h"
#include "doubles/recording_seams.h"
#include "model/terminal.h"
#include "model/trace_line.h"
#include "seams/manual_tick_source.h"
#include "session/receive/receive_pump.h"
#include "session/status/status_line.h"
#include "session/status/timers.h"
#include "session/setup/bring_up.h"
#include "widget_app.h"

namespace vex::test {
namespace {

// A terminal whose trace goes to a TraceLineList, with the window over it.
struct TraceRig {
    // The members are built in the order of their declarations, so the clock and the list exist
    // before the terminal takes their addresses, and the list exists before the window refers to
    // it. Destruction runs the other way, and the window goes before its list.
    TraceRig() : t(Seams{.ticks = &ticks, .trace = &list}), Form2(list) {
        BringUp(t, CellChoice{.font = std::make_shared<FakeCellFont>(8, 12)});
    }
    // PutBytes reports how many bytes it took, which may be fewer than offered. The pump then runs
    // until the ring is empty, and the rest goes in on the next round, so a burst of any length
    // gets through.
    void Feed(std::string_view bytes) {
        while (!bytes.empty()) {
            bytes.remove_prefix(t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            while (!t.rx.Empty()) Timer2Timer(t);
        }
    }
    static std::string Repeat(std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    }
    QTextDocument& Doc() { return *Form2.RichEdit1.document(); }
    QString Block(int i) { return Doc().findBlockByNumber(i).text(); }
    int Blocks() { return Doc().blockCount(); }

    WidgetApp app;
    // Nothing in these tests moves this clock on from 1000.
    ManualTickSource ticks{1000};
    TraceLineList list;
    Terminal t;
    TForm2 Form2;
};

TEST(TForm2, StartsHiddenAndRecordsNothingUntilShown) {
    TraceRig r;
    EXPECT_FALSE(r.Form2.isVisible());
    EXPECT_EQ(r.Form2.windowTitle(), QStringLiteral("VT and GFX  Commands"));
    // If these two sequences were counted while hidden, the first line shown below would be 000003
    // and not 000001.
    r.Feed("\x1b[2J\x1b[2J");
    // The widget is filled from the event loop, so events have to run before an empty text proves
    // anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.t.display.TraceCount, 0);
    EXPECT_EQ(r.Form2.RichEdit1.toPlainText(), QString());

    r.Form2.show();
    r.Feed("\x1b[2J");
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Form2.RichEdit1.toPlainText(), QStringLiteral("000001  PASS: <ESC>[2J"));
}

TEST(TForm2, ShowsWhatTheListHeldBeforeItWasMade) {
    WidgetApp app;
    ManualTickSource ticks{1000};
    TraceLineList list;
    Terminal t(Seams{.ticks = &ticks, .trace = &list});
    AddTraceSeparator(*t.io.trace);  // the list comes first, the window after it
    list.SetStatus("FG=7  BG=0  TM=01  BM=24");
    // With the pending changes gone, the window can fill itself only from what the list still
    // holds.
    list.TakeChanges();  // as if an earlier view had taken them
    TForm2 form(list);
    form.show();
    // No events are run after show(), so the text must already be in place when it returns.
    EXPECT_EQ(form.RichEdit1.toPlainText(), QStringLiteral("________________________\n"));
    EXPECT_EQ(form.Label1.text(), QStringLiteral("FG=7  BG=0  TM=01  BM=24"));
}

TEST(TForm2, ShowsTheThousandBeforeTheNewestScrolledToTheEnd) {
    TraceRig r;
    r.Form2.show();
    r.Feed(TraceRig::Repeat("\x1b[H", 1500));
    QCoreApplication::processEvents();
    ASSERT_EQ(r.Blocks(), 1001);
    EXPECT_EQ(r.Block(0), QStringLiteral("000500  PASS: <ESC>[H"));
    EXPECT_EQ(r.Block(1000), QStringLiteral("001500  PASS: <ESC>[H"));
    QScrollBar* bar = r.Form2.RichEdit1.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);

    // Line by line from here: each flush drops one from the top.
    for (int i = 0; i < 3; ++i) {
        r.Feed(
            "\x10"
            "PLOT 9,9\r");
        // Running the events inside the loop makes each line a flush of its own. After three, the
        // range has moved from 500-1500 to 503-1503.
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(r.Blocks(), 1001);
    EXPECT_EQ(r.Block(0), QStringLiteral("000503  PASS: <ESC>[H"));
    EXPECT_EQ(r.Block(1000), QStringLiteral("001503  PASS: <DLE>PLOT 9,9"));
}

TEST(TForm2, CloseHidesAndKeepsTheList) {
    TraceRig r;
    r.Form2.show();
    r.Feed("\x1b[H\x1b[H");
    QCoreApplication::processEvents();
    // A QPointer turns null when its object is destroyed, so a close that deleted the window would
    // be caught here without touching freed memory.
    QPointer<TForm2> alive(&r.Form2);
    EXPECT_TRUE(r.Form2.close());
    QCoreApplication::processEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(r.Form2.isVisible());
    EXPECT_FALSE(r.list.Shown());

    r.Feed("\x1b[H");  // hidden: neither counted nor listed
    // Unlike the sequence before it, a separator is recorded while the window is hidden.
    AddTraceSeparator(*r.t.io.trace);
    r.Form2.show();
    r.Feed("\x1b[2J");
    QCoreApplication::processEvents();
    // The number goes on from 2 to 3, so closing does not reset the count and the hidden sequence
    // left no gap. The separator brings its own line break, which gives the empty line after it.
    EXPECT_EQ(r.Form2.RichEdit1.toPlainText(),
              QStringLiteral("000001  PASS: <ESC>[H\n000002  PASS: <ESC>[H\n________________________\n\n"
                             "000003  PASS: <ESC>[2J"));
}

TEST(TForm2, ControlBytesShowAsGlyphsOnTheirOwnLine) {
    TraceRig r;
    r.Form2.show();
    r.Feed("\x1b[1\x1b");  // rejected by the ESC that cut it short
    r.Feed("\x1b[12\r");   // rejected by a CR
    r.Feed("\x1b[1\xb3");  // rejected by a byte above 127
    QCoreApplication::processEvents();
    ASSERT_EQ(r.Blocks(), 3) << "a CR inside a body does not start a line";
    // The glyph for a control byte is 0x2400 plus its code: 0x1B gives 0x241B, and 0x0D gives
    // 0x240D below. Byte 0xB3 becomes U+2502, the vertical line it stands for in code page 437.
    EXPECT_EQ(r.Block(0), QStringLiteral("000001  FAIL: <ESC>[1") + QChar(0x241B));
    EXPECT_EQ(r.Block(1), QStringLiteral("000002  FAIL: <ESC>[12") + QChar(0x240D));
    EXPECT_EQ(r.Block(2), QStringLiteral("000003  FAIL: <ESC>[1") + QChar(0x2502));
    // Line feeds are exempt because toPlainText() puts them between blocks.
    for (QChar c : r.Form2.RichEdit1.toPlainText())
        EXPECT_FALSE(c.unicode() < 0x20 && c != QLatin1Char('\n')) << "raw control " << int{c.unicode()};
}

TEST(TForm2, BurstReachesTheViewAsOneEdit) {
    TraceRig r;
    r.Form2.show();
    r.Feed(TraceRig::Repeat("\x1b[H", 100));
    QCoreApplication::processEvents();
    int edits = 0;
    // Connected after the first hundred lines were flushed, so their edit is not counted.
    QObject::connect(&r.Doc(), &QTextDocument::contentsChange, [&](int, int, int) { ++edits; });
    r.Feed(TraceRig::Repeat("\x1b[H", 10000));  // one pump tick: the clock stands still
    EXPECT_EQ(edits, 0) << "nothing reaches the widget inside the pump";
    QCoreApplication::processEvents();
    EXPECT_EQ(edits, 1);
    // The 100 lines from before and the 10000 of the burst make 10100, of which the view still
    // keeps 1001.
    ASSERT_EQ(r.Blocks(), 1001);
    EXPECT_EQ(r.Block(1000), QStringLiteral("010100  PASS: <ESC>[H"));
}

TEST(TForm2, StatusLabelFollowsTheTickWhileShown) {
    TraceRig r;
    StatusView view;
    Timer1Timer(r.t, view);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Form2.Label1.text(), QString()) << "hidden: no refresh";

    r.Form2.show();
    Timer1Timer(r.t, view);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Form2.Label1.text(), QStringLiteral("FG=7  BG=0  TM=01  BM=24"));
    // The margins become rows 5 and 20. Colour codes count from 30 and 40, so 31 gives FG=1 and 44
    // gives BG=4. The label is read after another tick, which brings it up to date.
    r.Feed("\x1b[5;20r\x1b[31;44m\x1b[?9h\x1b[?1006h");
    Timer1Timer(r.t, view);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Form2.Label1.text(), QStringLiteral("FG=1  BG=4  TM=05  BM=20  SGR"));
}

TEST(TForm2, ClosingItLeavesTheProgramToTheMainWindow) {
    TraceRig r;
    // With this attribute set, Qt would count the trace window when it decides whether the last
    // window has closed.
    EXPECT_FALSE(r.Form2.testAttribute(Qt::WA_QuitOnClose));
    // The window is a plain member of its owner here, so Qt must not delete it on close.
    EXPECT_FALSE(r.Form2.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(r.Form2.size(), QSize(241, 153));
    // The text starts 16 pixels down, below the 13-pixel label, and fills the rest: 16 + 137 =
    // 153.
    EXPECT_EQ(r.Form2.RichEdit1.geometry(), QRect(0, 16, 241, 137));
    EXPECT_EQ(r.Form2.Label1.geometry(), QRect(0, 0, 241, 13));
}

// Resized by the user, the window keeps that size for the next start; a
// stored size no window can have is passed over.
TEST(TForm2, RemembersTheSizeItWasLeftAt) {
    TraceRig r;
    MemorySettings store;
    r.Form2.RememberSizeIn(&store);
    r.Form2.show();
    r.Form2.resize(500, 320);
    // The text takes all the new width, and the height less the 16 pixels above it: 320 - 16 =
    // 304.
    EXPECT_EQ(r.Form2.RichEdit1.geometry(), QRect(0, 16, 500, 304));
    r.Form2.close();
    EXPECT_EQ(store.ReadInteger("TraceWidth"), 500);
    EXPECT_EQ(store.ReadInteger("TraceHeight"), 320);

    TraceRig next;
    next.Form2.RememberSizeIn(&store);
    // The stored size is applied by RememberSizeIn itself, before the window is shown.
    EXPECT_EQ(next.Form2.size(), QSize(500, 320));

    // Only the width is spoiled, while the stored height stays at a good 320. The default size is
    // still expected in both directions, so one bad value discards the pair.
    for (int32_t bad : {0, -5, 20, 100000}) {
        store.values["TraceWidth"] = bad;
        TraceRig other;
        other.Form2.RememberSizeIn(&store);
        EXPECT_EQ(other.Form2.size(), QSize(241, 153)) << bad;
    }
}

}  // namespace
}  // namespace vex::test

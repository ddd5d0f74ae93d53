// The page both text views draw, over a terminal on fakes: the scrollback's
// page at the end is pixel for pixel the text layer (one cell painter), the
// select-and-copy snapshot is black on silver, and a mouse selection becomes
// the primary selection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "app/ui/select_view.h"
#include "terminal_fixture.h"
#include "texttools/scrollback_text.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct Page {
    WidgetApp app;
    TestTerminal tt;
    SelectView view{tt.t, nullptr};

    QImage Shown() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void Mouse(QEvent::Type type, int col, int row) {
        const QPointF at((col - 1) * 8 + 3, (row - 1) * 12 + 5);
        QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    }
};

TEST(SelectViewPage, ScrollbackAtTheEndIsTheTextLayerPixelForPixel) {
    Page p;
    p.tt.Feed("\x1b[1;33;44mbold yellow on blue\x1b[0m \x1b[7mreverse\x1b[0m\r\n\x1b[2mdim\x1b[4m under\x1b[0m\xc9\xcd\xbb");
    const ScrollbackText text(p.tt.t);
    p.view.ShowText(&text);
    p.view.SetTopRow(text.ScreenRow());
    EXPECT_EQ(p.Shown(), p.tt.t.text.Sync(p.tt.t.st.ScreenText).convertToFormat(QImage::Format_RGB32));

    p.view.Open();  // the select-and-copy snapshot: black on silver
    const QImage snapshot = p.Shown();
    EXPECT_EQ(snapshot.pixel(639, 287), qRgb(192, 192, 192));
    EXPECT_EQ(snapshot.size(), QSize(640, 288));
}

TEST(SelectViewPage, AMouseSelectionIsThePrimarySelectionAndCtrlCCopiesIt) {
    Page p;
    p.tt.Feed("hello world\r\nsecond");
    p.view.Open();
    p.Mouse(QEvent::MouseButtonPress, 7, 1);
    p.Mouse(QEvent::MouseMove, 3, 2);
    p.Mouse(QEvent::MouseButtonRelease, 3, 2);
    EXPECT_EQ(p.tt.clipboard.primary, "world\nsec");
    EXPECT_EQ(p.tt.clipboard.text, "");  // the clipboard waits for Ctrl+C
    p.view.Copy();
    EXPECT_EQ(p.tt.clipboard.text, "world\nsec");
    // A click without a drag selects nothing new.
    p.tt.clipboard.primary.clear();
    p.Mouse(QEvent::MouseButtonPress, 2, 2);
    p.Mouse(QEvent::MouseButtonRelease, 2, 2);
    EXPECT_EQ(p.tt.clipboard.primary, "");
}

}  // namespace
}  // namespace vex::test

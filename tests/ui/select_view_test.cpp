// The select-and-copy view hands what is selected to the primary selection
// (for a middle click elsewhere) as soon as the selection is made; only
// Ctrl+C puts it on the clipboard. The same page, showing the scrollback at
// its end, is pixel for pixel the text layer (one cell painter), and the
// snapshot is black on silver.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/window/ui/select_view.h"
#include "terminal_fixture.h"
#include "texttools/scrollback_text.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct View {
    WidgetApp app;
    TestTerminal tt;  // cells of 8 x 12
    SelectView view{tt.t, nullptr};

    // The centre of a cell, 1-based.
    static QPointF Cell(int col, int row) { return QPointF((col - 1) * 8 + 4, (row - 1) * 12 + 6); }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    }
    void Drag(int fromCol, int toCol, int row) {
        Mouse(QEvent::MouseButtonPress, Cell(fromCol, row), Qt::LeftButton);
        Mouse(QEvent::MouseMove, Cell(toCol, row), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, Cell(toCol, row), Qt::NoButton);
    }
};

TEST(SelectView, SelectingSetsThePrimarySelectionNotTheClipboard) {
    View v;
    v.tt.Feed("HELLO world\r\n10 PRINT");
    v.view.Open();
    v.Drag(1, 5, 1);
    EXPECT_EQ(v.tt.clipboard.selection, "HELLO");
    EXPECT_EQ(v.tt.clipboard.text, "");

    v.Mouse(QEvent::MouseButtonDblClick, View::Cell(8, 1), Qt::LeftButton);
    EXPECT_EQ(v.tt.clipboard.selection, "world");

    // A press and release without a move selects one cell: a word's letter.
    v.Drag(4, 4, 2);
    EXPECT_EQ(v.tt.clipboard.selection, "P");

    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(&v.view, &copy);
    EXPECT_EQ(v.tt.clipboard.text, "P");
}

TEST(SelectView, ScrollbackAtTheEndIsTheTextLayerPixelForPixel) {
    View v;
    v.tt.Feed(
        "\x1b[1;33;44mbold yellow on blue\x1b[0m \x1b[7mreverse\x1b[0m\r\n\x1b[2mdim\x1b[4m under\x1b[0m\xc9\xcd\xbb");
    const ScrollbackText text(v.tt.t);
    v.view.ShowText(&text);
    v.view.SetTopRow(text.ScreenRow());
    auto shown = [&v] { return v.view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(shown(), v.tt.t.text.Sync(v.tt.t.screen.ScreenText).convertToFormat(QImage::Format_RGB32));

    v.view.Open();  // the select-and-copy snapshot: black on silver
    EXPECT_EQ(shown().size(), QSize(640, 288));
    EXPECT_EQ(shown().pixel(639, 287), qRgb(192, 192, 192));
}

}  // namespace
}  // namespace vex::test

// The select-and-copy view hands what is selected to the primary selection
// (for a middle click elsewhere) as soon as the selection is made; only
// Ctrl+C puts it on the clipboard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/ui/select_view.h"
#include "terminal_fixture.h"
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

}  // namespace
}  // namespace vex::test

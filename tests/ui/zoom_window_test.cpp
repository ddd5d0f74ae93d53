// Zoom in the main window, offscreen: the screen's content stays, the
// layers are shown with whole pixels, a click maps to the same cell, the
// size report does not change, and "fit" follows the window's size.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <cstdlib>

#include "app/window/ui/form1.h"
#include "app/window/ui/popup_menu.h"
#include "app/window/ui/scrollback_view.h"
#include "isolated_settings.h"
#include "serial_pty.h"
#include "session/setup/zoom.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct Window {
    WidgetApp app;
    IsolatedSettings settings;
    TForm1 form;
    Pty pty;

    Window() { form.ConnectTo(pty.name + ":115200"); }
    QWidget* Child(const char* name) { return form.findChild<QWidget*>(QString::fromLatin1(name)); }
    void Receive(const std::string& bytes) {
        Terminal& t = form.Term();
        t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        while (!t.rx.Empty()) form.Timer2Timer();
    }
    // A submenu of the context menu, by its caption.
    QMenu* Submenu(const QString& caption) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("PopupMenu1"))
                for (QAction* a : top->actions())
                    if (a->menu() && a->text() == caption) return a->menu();
        return nullptr;
    }
    void Click(QPointF at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, form.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &e);
    }
};

TEST(ZoomWindow, ShowsTheSameScreenLargerAndMapsTheMouseToTheSameCell) {
    Window w;
    w.Receive("\x1b[?9h\x1b[5;10HX\x10?\r");
    ASSERT_EQ(w.pty.Received(), "640, 288\r");
    const QImage oneX = w.Child("Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int zoom : {2, 3}) {
        w.form.SetZoom(zoom);
        EXPECT_EQ(w.form.Zoom(), zoom);
        EXPECT_EQ(w.form.size(), QSize(640 * zoom, 16 + 288 * zoom));
        EXPECT_EQ(w.Child("Image1")->geometry(), QRect(0, 16, 640 * zoom, 288 * zoom));
        // Whole pixels: the zoomed picture is the 1x one, each pixel a block.
        const QImage shown = w.Child("Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, oneX.scaled(oneX.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)) << zoom;
        EXPECT_EQ(w.form.Term().screen.ScreenText.At(10, 5), 'X');
        EXPECT_EQ(w.form.Term().cell.Width, 8);
        // The middle of cell (10,5) at this zoom, and its last pixel.
        w.Click(QPointF((9 * 8 + 4) * zoom, 16 + (4 * 12 + 6) * zoom));
        w.Click(QPointF(10 * 8 * zoom - 1, 16 + 5 * 12 * zoom - 1));
        EXPECT_EQ(w.pty.Received(), "\x1b[M *%\x1b[M *%") << zoom;
        w.Receive("\x10?\r");
        EXPECT_EQ(w.pty.Received(), "640, 288\r") << zoom;
    }
    w.form.SetZoom(1);
    EXPECT_EQ(w.form.size(), QSize(640, 304));
}

TEST(ZoomWindow, FitFollowsTheWindowsSize) {
    Window w;
    w.form.show();
    w.form.SetZoom(kZoomFit);
    w.form.showNormal();
    w.form.resize(1920, 1061);
    EXPECT_EQ(w.form.Zoom(), 3);
    w.form.resize(1400, 700);
    EXPECT_EQ(w.form.Zoom(), 2);
    // The screen stands in the middle of the room to spare.
    EXPECT_EQ(w.Child("Image1")->geometry(), QRect(60, 16, 1280, 576));
    w.form.resize(700, 400);
    EXPECT_EQ(w.form.Zoom(), 1);
    w.form.SetZoom(2);
    EXPECT_EQ(w.form.size(), QSize(1280, 592));
}

// The offscreen platform's screen is 800 x 800: only 1x's window fits, so
// the menu greys 2x and 3x and keeps "fit".
TEST(ZoomWindow, TheMenuGreysZoomsLargerThanTheScreen) {
    Window w;
    ASSERT_EQ(w.form.screen()->availableGeometry().width(), 800);
    EXPECT_EQ(w.form.LargestZoom(), 1);
    QMenu* zooms = w.Submenu(QStringLiteral("zoom"));
    ASSERT_NE(zooms, nullptr);
    emit qobject_cast<QMenu*>(zooms->parentWidget())->aboutToShow();
    QStringList enabled;
    for (QAction* z : zooms->actions()) enabled << z->text() + (z->isEnabled() ? "" : " greyed");
    EXPECT_EQ(enabled.join(QStringLiteral(", ")), QStringLiteral("1x, 2x greyed, 3x greyed, fit"));
}

// Larger cells at a fixed zoom: the window would outgrow the 800 x 800
// screen, so the zoom drops to the largest that fits, as at start.
TEST(ZoomWindow, LargerCellsDropAZoomTheScreenNoLongerHolds) {
    Window w;
    w.form.show();
    w.form.SetZoom(2);  // as a larger screen allowed
    QMenu* sizes = w.Submenu(QStringLiteral("font size"));
    ASSERT_NE(sizes, nullptr);
    sizes->actions().value(1)->trigger();  // 12pt, 960 x 384
    EXPECT_EQ(w.form.Term().text.Image().size(), QSize(960, 384));
    EXPECT_EQ(w.form.Zoom(), 1);
    EXPECT_EQ(w.form.size(), QSize(960, 16 + 384));
}

// Around a fitted screen the screen's own background (black), not the
// window's grey; and around the scrollback's page, when the bar beside it
// leaves room only for a smaller zoom, that background, not the live
// screen behind.
TEST(ZoomWindow, TheSurroundIsTheScreensBackground) {
    Window w;
    w.Receive("\x1b[47m\x1b[2J");  // the live screen silver all over
    const QColor silver(0xC0, 0xC0, 0xC0);
    w.form.show();
    w.form.SetZoom(kZoomFit);
    w.form.showNormal();
    w.form.resize(1400, 700);
    ASSERT_EQ(w.form.Zoom(), 2);
    QImage shown = w.form.grab().toImage();
    for (QPoint p : {QPoint(5, 20), QPoint(1395, 20), QPoint(700, 695), QPoint(5, 695)})
        EXPECT_EQ(shown.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
    EXPECT_EQ(shown.pixelColor(700, 300), silver);

    w.form.resize(1290, 700);  // 2x, with no room for the bar beside a 2x page
    w.form.OpenScrollback();
    shown = w.form.grab().toImage();
    auto* view = w.form.findChild<ScrollbackView*>(QStringLiteral("Scrollback"));
    const int pageLeft = (1290 - 640 - view->BarWidth()) / 2;
    EXPECT_EQ(shown.pixelColor(pageLeft + 10, 100), silver);
    for (QPoint p : {QPoint(pageLeft - 5, 100), QPoint(1200, 100), QPoint(600, 500)})
        EXPECT_EQ(shown.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
}

// A window left larger than the screen (a zoom a larger screen allowed):
// un-maximising "fit" returns to the last size that fitted, not to it.
TEST(ZoomWindow, LeavingFitReturnsToTheLastSizeThatFitted) {
    Window w;
    w.form.show();  // 1x, 640 x 304 on the 800 x 800 screen
    w.form.SetZoom(3);
    ASSERT_EQ(w.form.size(), QSize(1920, 880));
    w.form.SetZoom(kZoomFit);
    ASSERT_TRUE(w.form.isMaximized());
    w.form.showNormal();
    QCoreApplication::processEvents();
    // 1x's, which a resizable window widens by the scrollback's bar.
    const int bar = w.form.findChild<ScrollbackView*>(QStringLiteral("Scrollback"))->BarWidth();
    EXPECT_EQ(w.form.size(), QSize(640 + bar, 304));
}

// At 1x the scrollback's bar stands right of column 80: the window grows by
// the bar while the view is open and back when it closes.
TEST(ZoomWindow, TheScrollbackBarLeavesColumn80Uncovered) {
    Window w;
    w.form.show();
    w.Receive(std::string(79, '.') + "X\r\n");
    w.form.OpenScrollback();
    auto* view = w.form.findChild<ScrollbackView*>(QStringLiteral("Scrollback"));
    auto* bar = w.form.findChild<QScrollBar*>(QStringLiteral("ScrollbackBar"));
    ASSERT_TRUE(view && bar);
    ASSERT_TRUE(view->isVisible());
    const QRect barInWindow(bar->mapTo(&w.form, QPoint(0, 0)), bar->size());
    EXPECT_EQ(barInWindow.left(), 640);
    EXPECT_EQ(w.form.width(), 640 + view->BarWidth());
    EXPECT_TRUE(QRect(QPoint(0, 0), w.form.size()).contains(barInWindow));
    // Column 80's X shows; the bars keep their own colours, not the black
    // around the page.
    view->OpenFind();
    const QImage shown = w.form.grab().toImage();
    int lit = 0;
    for (int x = 632; x < 640; ++x)
        for (int y = 16; y < 28; ++y) lit += shown.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(lit, 0);
    EXPECT_NE(shown.pixelColor(barInWindow.center()), QColor(Qt::black));
    EXPECT_NE(shown.pixelColor(2, 304 - 3), QColor(Qt::black));  // the find bar's edge
    view->onEscape();
    EXPECT_EQ(w.form.size(), QSize(640, 304));
}

}  // namespace
}  // namespace vex::test

// Zoom in the main window, offscreen: the screen's content stays, the
// layers are shown with whole pixels, a click maps to the same cell, the
// size report does not change, and "fit" follows the window's size.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <cstdlib>

#include "app/ui/form1.h"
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
    void Click(QPointF at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, form.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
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

}  // namespace
}  // namespace vex::test

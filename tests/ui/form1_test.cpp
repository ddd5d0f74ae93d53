// The main window as a user meets it, offscreen: its start-up state, keys
// reaching a pseudo-terminal peer as the exact bytes, local echo offline,
// the status line after a tick, and a close that closes the port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/window/ui/first_window_hint.h"
#include "app/window/ui/form1.h"
#include "base/timings.h"
#include "serial_pty.h"
#include "isolated_settings.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct Window {
    WidgetApp app;
    IsolatedSettings settings;
    TForm1 form;

    QWidget* Child(const char* name) { return form.findChild<QWidget*>(QString::fromLatin1(name)); }
    void Key(int key, const QString& text, bool release = false, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(release ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(&form, &e);
    }
    void Tap(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Key(key, text, false, mods);
        Key(key, text, true, mods);
    }
};

TEST(MainWindow, StartsOfflineWithTheLayersInPlace) {
    Window w;
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Tessarine"));
    EXPECT_EQ(w.form.windowIconText(), QStringLiteral("Vexlume"));
    QWidget* image1 = w.Child("Image1");
    QWidget* image2 = w.Child("Image2");
    QWidget* cursor = w.Child("Cursor");
    ASSERT_TRUE(image1 && image2 && cursor);
    EXPECT_EQ(image1->geometry(), QRect(0, 16, 640, 288));
    EXPECT_EQ(image2->geometry(), QRect(0, 16, 640, 288));
    EXPECT_FALSE(image2->isVisibleTo(&w.form));
    EXPECT_EQ(w.form.Term().screen.CurCol, 1);
    EXPECT_EQ(w.form.Term().screen.CurRow, 1);
    w.form.Timer1Timer();
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Tessarine   r1"));
    EXPECT_EQ(w.form.windowIconText(), QStringLiteral("offline"));
    EXPECT_EQ(cursor->geometry(), QRect(0, 16, 8, 12));
    auto* label2 = w.form.findChild<QLabel*>(QStringLiteral("Label2"));
    auto* label4 = w.form.findChild<QLabel*>(QStringLiteral("Label4"));
    ASSERT_TRUE(label2 && label4);
    EXPECT_FALSE(label2->isVisibleTo(&w.form));
    EXPECT_EQ(label4->text(), QStringLiteral("00%"));
}

TEST(MainWindow, TypingOfflineShowsLocally) {
    Window w;
    w.Tap(Qt::Key_H, QStringLiteral("h"));
    w.Tap(Qt::Key_I, QStringLiteral("i"));
    w.Tap(Qt::Key_Up);  // a cursor key sends nothing offline and shows nothing
    const uint8_t* row = w.form.Term().screen.ScreenText.Row(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 3), "hi ");
    EXPECT_EQ(w.form.Term().input.LastKey, 'i');
}

TEST(MainWindow, KeysReachThePeerAsTheirBytes) {
    Window w;
    Pty pty;
    w.form.ConnectTo(pty.name + ":115200");
    ASSERT_EQ(w.form.Term().link.CommState.load(), kOnline);
    w.form.Timer1Timer();
    EXPECT_EQ(w.form.windowTitle(), QString::fromStdString(pty.name + ":115200   Tessarine   r1"));
    w.Tap(Qt::Key_A, QStringLiteral("a"));
    w.Tap(Qt::Key_Up);
    w.Tap(Qt::Key_F1);
    w.Tap(Qt::Key_F1, {}, Qt::ShiftModifier);
    w.Tap(Qt::Key_Tab, QStringLiteral("\t"));
    w.Tap(Qt::Key_Backspace, QStringLiteral("\b"));
    w.Tap(Qt::Key_Delete, QStringLiteral("\x7f"));
    // Auto-repeat of a cursor key sends again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&w.form, &repeat);
    const std::string got = pty.Received();
    EXPECT_EQ(got.substr(0, 1), "a");
    EXPECT_NE(got.find("\x1b[A"), std::string::npos);
    EXPECT_NE(got.find("\x1b[11~"), std::string::npos);
    EXPECT_NE(got.find("\t\b\x7f"), std::string::npos);
    EXPECT_NE(got.find("\x1b[B"), std::string::npos);
    // Nothing echoes locally while online.
    EXPECT_EQ(w.form.Term().screen.ScreenText.Row(1)[0], ' ');
    // In state 1 nothing is sent.
    w.form.Term().link.CommState = kVerifying;
    w.Tap(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(pty.Received(), "");
    w.form.Term().link.CommState = kOnline;
    // Closing the window closes the port.
    w.form.close();
    EXPECT_EQ(w.form.Term().link.CommState.load(), kOffline);
    EXPECT_EQ(w.form.Term().link.CommHandle.load(), -1);
}

TEST(MainWindow, ReceivedBytesAreDrawnAndAnswered) {
    Window w;
    Pty pty;
    w.form.ConnectTo(pty.name);
    ASSERT_EQ(w.form.Term().link.CommState.load(), kOnline) << w.form.Term().link.CommErrorText.Peek();
    ASSERT_TRUE(pty.Send("Hi\x1b[6n\x05"));
    w.form.Timer2Timer();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.form.Term().screen.ScreenText.Row(1)), 2), "Hi");
    EXPECT_EQ(pty.Received(), "\x1b[1;3R\x06");
}

std::vector<QMessageBox*> BoxesUp() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) boxes.push_back(m);
    return boxes;
}

// Two port failures while the first box is still up: one box, with the
// newest text, and the terminal behind it goes on reading and answering.
TEST(MainWindow, AnErrorBoxNeitherStacksNorHoldsTheTerminal) {
    Window w;
    Pty pty;
    w.form.ConnectTo(pty.name);
    ASSERT_EQ(w.form.Term().link.CommState.load(), kOnline) << w.form.Term().link.CommErrorText.Peek();
    // A box that held the pump in a loop of its own is closed from here,
    // so the test fails instead of hanging.
    bool held = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&held] {
        held = true;
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    guard.start(3000);
    for (const char* text : {"Serial I/O error: USB port unplugged", "Serial I/O error: ReadFile failed"}) {
        w.form.Term().link.CommErrorText.Set(text);
        w.form.Timer2Timer();
        ASSERT_EQ(BoxesUp().size(), 1u);
        EXPECT_EQ(BoxesUp()[0]->text(), QString::fromLatin1(text));
    }
    ASSERT_TRUE(pty.Send("up\x1b[6n\x05"));
    w.form.Timer2Timer();
    EXPECT_EQ(pty.Received(), "\x1b[1;3R\x06");
    EXPECT_FALSE(held);
    BoxesUp()[0]->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(BoxesUp().empty());
}

// The first window's hint is painted over the screen, not into it: the text
// layer stays black while the window shows the hint, and it goes at the
// first byte, leaving the screen, the reply and the log as without it.
TEST(MainWindow, FirstWindowHintShowsUntilTheFirstByte) {
    Window w;
    auto* hint = w.form.findChild<FirstWindowHint*>(QStringLiteral("FirstWindowHint"));
    ASSERT_TRUE(hint);
    w.form.show();
    w.form.Timer1Timer();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->geometry(), QRect(0, 16, 640, 288));
    const QImage& layer = w.form.Term().text.Image();
    QImage blank(layer.size(), layer.format());
    blank.fill(Qt::black);
    EXPECT_EQ(layer, blank);
    const QImage shown = w.form.grab(hint->geometry()).toImage();
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) lit += shown.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(lit, 100) << "the hint is drawn on the window";
    // Shift alone, as for the connect query, leaves it.
    w.Tap(Qt::Key_Shift, {}, Qt::ShiftModifier);
    EXPECT_TRUE(hint->isVisible());

    Pty pty;
    const std::string log = w.settings.dir + "/log.txt";
    ASSERT_TRUE(w.form.StartLogTo(log));
    w.form.ConnectTo(pty.name, false);
    ASSERT_EQ(w.form.Term().link.CommState.load(), kOnline);
    ASSERT_TRUE(pty.Send("Hi\x1b[6n"));
    w.form.Timer2Timer();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.form.Term().screen.ScreenText.Row(1)), 3), "Hi ");
    EXPECT_EQ(pty.Received(), "\x1b[1;3R");
    w.form.close();
    std::ifstream in(log, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Hi");
}

TEST(MainWindow, FirstWindowHintGoesAtTheFirstKey) {
    Window w;
    auto* hint = w.form.findChild<FirstWindowHint*>(QStringLiteral("FirstWindowHint"));
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisibleTo(&w.form));
    w.Tap(Qt::Key_H, QStringLiteral("h"));
    EXPECT_FALSE(hint->isVisibleTo(&w.form));
    // Offline the key echoes into the text layer as it always does.
    EXPECT_EQ(w.form.Term().screen.ScreenText.Row(1)[0], 'h');
}

// An idle window sleeps between the changes of its status line. Input in
// any of the program's windows (the menu and the dialogs are windows of
// their own) brings the 15 ms tick back before it is handled, so what it
// changed is shown within a tick; the window's own events do not.
TEST(MainWindow, InputBringsTheStatusTickBack) {
    Window w;
    QWidget other;  // a menu or a dialog
    auto send = [](QWidget& to, QEvent&& e) { QCoreApplication::sendEvent(&to, &e); };
    const QPointF at(20, 30);
    struct Row {
        const char* what;
        std::function<void()> input;
        bool wakes;
    } rows[] = {
        {"key press", [&] { send(w.form, QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier)); }, true},
        {"key release", [&] { send(w.form, QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier)); }, true},
        {"mouse move",
         [&] { send(w.form, QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier)); },
         true},
        {"wheel",
         [&] {
             send(w.form, QWheelEvent(at, at, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
         },
         true},
        {"click in another window",
         [&] {
             send(other, QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
         },
         true},
        {"the window's own update", [&] { send(w.form, QEvent(QEvent::UpdateRequest)); }, false},
    };
    for (const Row& row : rows) {
        // Idle offline, the tick sleeps until the next blink phase; within
        // a tick of one it is the fast tick still, so that is waited out.
        QElapsedTimer clock;
        clock.start();
        w.form.Timer1Timer();
        while (w.form.Loop().StatusTickMs() <= kTimer1IntervalMs && clock.elapsed() < 1000) {
            QThread::msleep(2);
            w.form.Timer1Timer();
        }
        ASSERT_GT(w.form.Loop().StatusTickMs(), kTimer1IntervalMs) << row.what;
        row.input();
        if (row.wakes)
            EXPECT_EQ(w.form.Loop().StatusTickMs(), kTimer1IntervalMs) << row.what;
        else
            EXPECT_GT(w.form.Loop().StatusTickMs(), kTimer1IntervalMs) << row.what;
    }
}

}  // namespace
}  // namespace vex::test

// The scrollback view in the main window, offscreen: a hundred numbered
// lines from the board are all there in order, a search finds one and
// Ctrl+C copies exactly it, nothing reaches the port while the view is open,
// and the page follows arriving bytes only when it stood at the end.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "app/window/ui/form1.h"
#include "app/window/ui/scrollback_view.h"
#include "app/window/ui/select_view.h"
#include "model/terminal.h"
#include "serial_pty.h"
#include "isolated_settings.h"
#include "widget_app.h"

namespace vex::test {
namespace {

std::string Numbered(int from, int to) {
    std::string s;
    char line[32];
    for (int i = from; i <= to; ++i) {
        std::snprintf(line, sizeof line, "line %03d\r\n", i);
        s += line;
    }
    return s;
}

struct Window {
    WidgetApp app;
    IsolatedSettings settings;
    TForm1 form;
    Pty pty;

    Window() {
        form.ConnectTo(pty.name + ":115200");
        form.show();
    }
    ScrollbackView* View() { return form.findChild<ScrollbackView*>(QStringLiteral("Scrollback")); }
    // As the board sends them: through the ring and the pump.
    void Receive(const std::string& bytes) {
        Terminal& t = form.Term();
        for (size_t at = 0; at < bytes.size();) {
            at += t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at);
            while (!t.rx.Empty()) form.Timer2Timer();
        }
    }
    void Key(QWidget* to, int key, const QString& text, bool release, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(release ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(to, &e);
    }
    void Tap(QWidget* to, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Key(to, key, text, false, mods);
        Key(to, key, text, true, mods);
    }
    // Keys go where the focus is, as a user's would.
    QWidget* Focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : &form; }
    // A key's release reaches the terminal once the window's settle timer
    // has let it go: the events are run until what it does has happened.
    bool WaitFor(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(2000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    void OpenWithAltH() {
        Tap(&form, Qt::Key_H, {}, Qt::AltModifier);
        WaitFor([this] { return View()->isVisible(); });
    }
    // Everything the peer got by the time a typed 'a' arrives: every key
    // before it has been dealt with.
    std::string ReceivedBeforeAnA() {
        Tap(&form, Qt::Key_A, QStringLiteral("a"));
        std::string got;
        WaitFor([&] {
            got += pty.Received();
            return !got.empty() && got.back() == 'a';
        });
        return got.substr(0, got.size() - 1);
    }
};

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

TEST(ScrollbackView, HoldsEveryLineInOrderAndCopiesWhatASearchFinds) {
    Window w;
    ASSERT_EQ(w.form.Term().link.CommState.load(), kOnline);
    w.Receive(Numbered(1, 100));
    w.OpenWithAltH();
    ScrollbackView* view = w.View();
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_TRUE(view->AtEnd());

    view->Page()->SelectAll();
    const std::vector<std::string> lines = NonEmptyLines(view->Page()->Selection());
    ASSERT_EQ(lines.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], Numbered(i + 1, i + 1).substr(0, 8));

    w.Tap(view->Page(), Qt::Key_F, {}, Qt::ControlModifier);
    auto* find = view->findChild<QLineEdit*>(QStringLiteral("FindText"));
    ASSERT_TRUE(find && find->isVisible());
    find->setText(QStringLiteral("LINE 037"));  // the case of letters does not matter
    w.Tap(find, Qt::Key_Return, QStringLiteral("\r"));
    // The match is on the page, and Ctrl+C copies exactly it.
    const int64_t first = w.form.Term().history.FirstHeld();
    EXPECT_LE(view->TopRow(), first + 36);
    EXPECT_GT(view->TopRow() + kScreenRows, first + 36);
    EXPECT_FALSE(view->AtEnd());
    QGuiApplication::clipboard()->clear();
    w.Tap(view->Page(), Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "line 037");

    // Escape closes the view, also from the find bar; the terminal takes keys again.
    w.Tap(find, Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(w.WaitFor([view] { return !view->isVisible(); }));
    EXPECT_EQ(w.ReceivedBeforeAnA(), "");

    // And from the page, through the window's keyboard.
    w.OpenWithAltH();
    ASSERT_TRUE(view->isVisible());
    w.Tap(view->Page(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(w.WaitFor([view] { return !view->isVisible(); }));
}

TEST(ScrollbackView, NothingReachesThePortWhileItIsOpen) {
    Window w;
    w.Receive(Numbered(1, 30));
    w.OpenWithAltH();
    ScrollbackView* view = w.View();
    ASSERT_TRUE(view->isVisible());
    // Typed characters, cursor and function keys, Enter, an Alt command, the
    // wheel and a click: the board hears none of them.
    for (QWidget* to : {static_cast<QWidget*>(view->Page()), static_cast<QWidget*>(&w.form)}) {
        w.Tap(to, Qt::Key_X, QStringLiteral("x"));
        w.Tap(to, Qt::Key_Up);
        w.Tap(to, Qt::Key_F1);
        w.Tap(to, Qt::Key_Return, QStringLiteral("\r"));
        w.Tap(to, Qt::Key_P, {}, Qt::AltModifier);
        QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(to, &wheel);
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 30), QPointF(20, 30), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(to, &click);
    }
    w.form.Term().input.MouseReport = true;
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 30), QPointF(20, 30), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w.form, &click);
    EXPECT_TRUE(view->isVisible());
    // Escape, and the terminal has sent nothing before the next key.
    w.Tap(view->Page(), Qt::Key_Escape, QStringLiteral("\x1b"));
    ASSERT_TRUE(w.WaitFor([view] { return !view->isVisible(); }));
    EXPECT_EQ(w.ReceivedBeforeAnA(), "");
}

TEST(ScrollbackView, FollowsArrivingLinesOnlyFromTheEnd) {
    Window w;
    w.Receive(Numbered(1, 60));
    w.OpenWithAltH();
    ScrollbackView* view = w.View();
    ASSERT_TRUE(view->isVisible());
    const int64_t end = view->TopRow();
    w.Receive(Numbered(61, 70));
    EXPECT_EQ(view->TopRow(), end + 10);  // at the end: it follows
    w.Tap(view->Page(), Qt::Key_PageUp);
    const int64_t readingAt = view->TopRow();
    EXPECT_EQ(readingAt, end + 10 - kScreenRows);
    w.Receive(Numbered(71, 80));
    EXPECT_EQ(view->TopRow(), readingAt);  // left behind: it stays
    w.Tap(view->Page(), Qt::Key_Home);
    EXPECT_EQ(view->TopRow(), 0);
    // The wheel moves three rows a notch, toward the end for a turn down.
    QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->Page(), &wheel);
    EXPECT_EQ(view->TopRow(), 3);
    w.Tap(view->Page(), Qt::Key_End);
    EXPECT_TRUE(view->AtEnd());
    w.Receive(Numbered(81, 81));
    EXPECT_TRUE(view->AtEnd());
}

// From the live screen: Shift with the wheel turned up two notches opens
// the scrollback six rows up, Shift+Page Up a page up; the plain wheel still
// sends the board a cursor key and opens nothing.
TEST(ScrollbackView, ShiftWheelAndShiftPageUpOpenItWhereTheyAsk) {
    Window w;
    w.Receive(Numbered(1, 60));
    ScrollbackView* view = w.View();
    auto wheel = [&w](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(20, 40), QPointF(20, 40), {}, QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QCoreApplication::sendEvent(&w.form, &e);
    };
    wheel(120, Qt::NoModifier);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(w.ReceivedBeforeAnA(), "\x1b[A");

    wheel(-120, Qt::ShiftModifier);  // down: there is nothing below the live screen
    EXPECT_FALSE(view->isVisible());
    wheel(120, Qt::ShiftModifier);
    ASSERT_TRUE(view->isVisible());
    view->Close();
    view->Open();
    const int64_t end = view->TopRow();
    view->Close();
    w.form.setFocus();
    wheel(60, Qt::ShiftModifier);  // half a notch: not yet
    EXPECT_FALSE(view->isVisible());
    wheel(180, Qt::ShiftModifier);  // with the half before: two notches
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->TopRow(), end - 6);
    w.Tap(view->Page(), Qt::Key_Escape, QStringLiteral("\x1b"));
    ASSERT_TRUE(w.WaitFor([view] { return !view->isVisible(); }));

    w.Key(&w.form, Qt::Key_PageUp, {}, false, Qt::ShiftModifier);
    ASSERT_TRUE(w.WaitFor([view] { return view->isVisible(); }));
    EXPECT_EQ(view->TopRow(), end - kScreenRows);
    w.Key(view->Page(), Qt::Key_PageUp, {}, true, Qt::ShiftModifier);
    w.Tap(view->Page(), Qt::Key_Escape, QStringLiteral("\x1b"));
    ASSERT_TRUE(w.WaitFor([view] { return !view->isVisible(); }));
    EXPECT_EQ(w.ReceivedBeforeAnA(), "") << "the scrollback's keys send nothing";
}

// A search longer than one slice gives the window back after the slice and
// goes on between its events: rows that arrive meanwhile are taken, and
// the match is shown once the search reaches it.
TEST(ScrollbackView, ALongSearchGoesOnBetweenTheWindowsEvents) {
    Window w;
    Terminal& t = w.form.Term();
    t.history.SetCapacity(3 * kSearchSliceRows);
    ScrollbackHistory::Row row;
    row.attrs.fill(MakeGlyphAttr(15, 0, 0));
    const int needleRow = 3 * kSearchSliceRows - 100;
    for (int i = 0; i < 3 * kSearchSliceRows; ++i) {
        row.chars.fill(' ');
        const std::string text = i == needleRow ? "needle in the hay" : "hay " + std::to_string(i);
        std::copy(text.begin(), text.end(), row.chars.begin());
        t.history.Push(row.chars.data(), row.attrs.data());
    }
    w.OpenWithAltH();
    ScrollbackView* view = w.View();
    ASSERT_TRUE(view->isVisible());
    // From the end: forward wraps to the oldest rows, most of them before the match.
    EXPECT_FALSE(view->Find(QStringLiteral("NEEDLE"), true));
    EXPECT_TRUE(view->Searching());
    w.Receive("more\r\n");
    EXPECT_TRUE(w.WaitFor([view] { return !view->Searching(); }));
    EXPECT_EQ(view->Page()->Selection(), "needle");
    EXPECT_LE(view->TopRow(), needleRow);
    EXPECT_GT(view->TopRow() + kScreenRows, needleRow);
    // Closing the view mid-search ends the search.
    EXPECT_FALSE(view->Find(QStringLiteral("nowhere at all"), true));
    view->Close();
    EXPECT_FALSE(view->Searching());
}

}  // namespace
}  // namespace vex::test

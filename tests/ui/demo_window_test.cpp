// The program on its demo board, offscreen: the window, connected through the
// ordinary serial path, is sent DRAW with the keyboard; a grab of its screen
// area must match the replay tool's picture of the same session, which a
// second board plays to a test-driven line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <chrono>
#include <cstdlib>

#include "app/demo/demo_board.h"
#include "app/replay/replay.h"
#include "app/window/ui/form1.h"
#include "demo_line.h"
#include "widget_app.h"

namespace vex::test {
namespace {

void Type(QWidget& w, const QString& text) {
    for (QChar c : text) {
        const int key =
            c == QLatin1Char('\r') ? static_cast<int>(Qt::Key_Return) : static_cast<int>(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&w, &press);
        QCoreApplication::sendEvent(&w, &release);
    }
}

std::string RowText(TForm1& f, int row) {
    std::string s(reinterpret_cast<const char*>(f.Term().screen.ScreenText.Row(row)), kScreenCols);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(DemoWindow, DrawShowsWhatTheReplayDraws) {
    WidgetApp app;
    setenv("XDG_CONFIG_HOME", "/nonexistent-vexlume-test", 1);

    // The reference: the same board, played to a line the test drives.
    DemoBoard reference;
    std::string refPath;
    ASSERT_TRUE(reference.Start(refPath));
    FakeTerminalLine line(refPath);
    line.Run("DRAW");
    const QImage expected = Replay(line.All(), 9).picture;
    line.Close();
    reference.Stop();

    DemoBoard board;
    std::string path;
    ASSERT_TRUE(board.Start(path));
    TForm1 form;
    form.show();
    form.ConnectTo(path + ":115200", false);
    ASSERT_EQ(form.Term().link.CommState.load(), kOnline);
    // The timers run as in the program; wait for the prompt, type, wait again.
    auto waitFor = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    auto prompts = [&] {
        int n = 0;
        for (int r = 1; r <= kScreenRows; ++r) n += RowText(form, r) == ">";
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return prompts() == 1 && form.Term().rx.Empty(); }));
    Type(form, QStringLiteral("DRAW\r"));
    ASSERT_TRUE(waitFor([&] { return RowText(form, form.Term().screen.CurRow) == ">" && form.Term().gfx.Visible; }));
    // The window catches up within a few ticks; a real difference never goes away.
    QWidget* image1 = form.findChild<QWidget*>(QStringLiteral("Image1"));
    ASSERT_TRUE(image1);
    auto differing = [&] {
        const QImage shown = form.grab(image1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != expected.size()) return -1;
        // The cursor block covers its cell when it shows; leave that cell out.
        const int cx = (std::min(form.Term().screen.CurCol, kScreenCols) - 1) * 8,
                  cy = (form.Term().screen.CurRow - 1) * 12;
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (x >= cx && x < cx + 8 && y >= cy && y < cy + 12) continue;
                n += shown.pixel(x, y) != expected.pixel(x, y);
            }
        return n;
    };
    waitFor([&] { return differing() == 0; });
    EXPECT_EQ(differing(), 0);
    form.close();
    board.Stop();
}

}  // namespace
}  // namespace vex::test

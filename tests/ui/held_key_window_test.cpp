// A held F5 in the main window, offscreen, as X11 delivers it: a press, 20
// auto-repeat pairs with or without Qt's flag, the release. One sequence
// reaches the peer, once the window's settle timer has let the release go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <cstdlib>
#include <string>

#include "app/window/ui/form1.h"
#include "serial_pty.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct HeldKeyWindow {
    HeldKeyWindow() {
        char tmpl[] = "/tmp/vexlume-held.XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~HeldKeyWindow() {
        std::string cmd = "rm -rf '" + dir + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers m, bool flagged, ulong time) {
        QKeyEvent e(type, key, m, 71, 0, 0, QString(), flagged);
        e.setTimestamp(time);
        QCoreApplication::sendEvent(&form, &e);
    }
    // Everything the peer gets until `want` has come, or 2 s have passed.
    std::string ReceiveUntil(const std::string& want) {
        std::string got;
        const QDeadlineTimer deadline(2000);
        while (got.find(want) == std::string::npos && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            got += pty.Received();
        }
        return got;
    }

    WidgetApp app;
    std::string dir;
    TForm1 form;
    Pty pty;
};

TEST(HeldKeyWindow, AHeldFunctionKeyReachesThePeerOnce) {
    for (bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "flagged" : "unflagged");
        HeldKeyWindow w;
        w.form.ConnectTo(w.pty.name + ":115200", false);
        ASSERT_EQ(w.form.Term().link.CommState.load(), kOnline);
        ulong time = 5000;
        w.Key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, false, time);
        for (int i = 0; i < 20; ++i) {
            time += 40;
            w.Key(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, flagged, time);
            w.Key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, flagged, time);
        }
        w.Key(QEvent::KeyRelease, Qt::Key_F5, Qt::ShiftModifier, false, time + 40);
        EXPECT_EQ(w.ReceiveUntil("\x1b[28~"), "\x1b[28~") << "Shift at the last release picks the column";
    }
}

}  // namespace
}  // namespace vex::test

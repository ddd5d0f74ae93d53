// A file transfer from the main window, offscreen, against the real lrzsz
// on the far end of a pty pair: the progress window follows it, Cancel ends
// it, and the result reaches the window, the caption and the trace.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <signal.h>

#include <cerrno>

#include "app/window/ui/form1.h"
#include "app/window/ui/transfer_window.h"
#include "isolated_settings.h"
#include "lrzsz_far_end.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct TransferRig {
    explicit TransferRig(const std::string& farCommand) : far(dirs, farCommand) {}
    // socat holds the pty's far end for a moment while it sets it up, and
    // the window refuses a port another program holds: tried a few times.
    bool Connect() {
        for (int i = 0; i < 200; ++i) {
            form.ConnectTo(far.Tty() + ":115200", false);
            if (form.Term().link.CommState.load() == kOnline) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Serves the window's events until the transfer is over (bounded).
    bool RunUntilDone(int ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (form.Transfer() && form.Transfer()->Done()) return true;
        }
        return false;
    }
    WidgetApp app;
    IsolatedSettings settings;
    TempFolders dirs;
    FarEnd far;
    TForm1 form;
};

TEST(TransferWindow, FollowsASendToItsResult) {
    TransferRig r("rz 2>/dev/null");
    ASSERT_TRUE(r.far.Ready());
    const fs::path file = r.dirs.Ours() / "prog.bin";
    WriteFile(file, RandomBytes(64 * 1024, 4));
    ASSERT_TRUE(r.Connect()) << r.form.Term().link.CommErrorText.Peek()
                             << r.form.Term().link.CommErrorText.PeekDetail();
    std::string why;
    ASSERT_TRUE(r.form.StartTransfer({TransferDirection::Send, TransferProtocol::Zmodem, {file.string()}, false}, &why))
        << why;
    TransferWindow* w = r.form.TransferProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ZMODEM send"));
    ASSERT_TRUE(r.RunUntilDone()) << r.form.Transfer()->ResultText();
    EXPECT_TRUE(r.form.Transfer()->Succeeded()) << r.form.Transfer()->ResultText();
    EXPECT_TRUE(w->ResultLabel()->text().startsWith(QStringLiteral("sent 65,536 bytes in ")))
        << w->ResultLabel()->text().toStdString();
    EXPECT_EQ(w->CancelButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(w->FileLabel()->text(), QStringLiteral("prog.bin"));
    r.form.Timer1Timer();
    EXPECT_TRUE(r.form.windowTitle().startsWith(QStringLiteral("ZMODEM send: sent 65,536 bytes")))
        << r.form.windowTitle().toStdString();
    bool traced = false;
    const TraceLineList& trace = r.form.TraceList();
    for (size_t i = 0; i < trace.Count(); ++i)
        traced = traced || trace.Line(i).find("ZMODEM send: sent 65,536") != std::string::npos;
    EXPECT_TRUE(traced);
    ASSERT_TRUE(r.far.WaitEnd());
    EXPECT_EQ(ReadFile(r.dirs.Far() / "prog.bin"), ReadFile(file));
}

TEST(TransferWindow, CancelEndsTheHelperAndKeepsThePort) {
    // A far end that takes what comes and never answers: the transfer
    // waits there, whatever the machine's speed, until Cancel.
    TransferRig r("cat > /dev/null");
    ASSERT_TRUE(r.far.Ready());
    const fs::path file = r.dirs.Ours() / "big.bin";
    WriteFile(file, std::string(1 << 20, 'v'));
    ASSERT_TRUE(r.Connect()) << r.form.Term().link.CommErrorText.Peek()
                             << r.form.Term().link.CommErrorText.PeekDetail();
    std::string why;
    ASSERT_TRUE(r.form.StartTransfer({TransferDirection::Send, TransferProtocol::Zmodem, {file.string()}, false}, &why))
        << why;
    const pid_t helper = r.form.Transfer()->HelperPid();
    // Keys typed meanwhile are held: none reaches the far end.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&r.form, &key);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    r.form.TransferProgressWindow()->CancelButton()->click();
    ASSERT_TRUE(r.RunUntilDone());
    EXPECT_EQ(r.form.Transfer()->ResultText(), "transfer cancelled");
    EXPECT_TRUE(kill(helper, 0) != 0 && errno == ESRCH);
    EXPECT_EQ(r.form.Term().link.CommState.load(), kOnline);
    EXPECT_FALSE(r.form.Term().link.TransferHold);
    EXPECT_EQ(r.form.TransferProgressWindow()->ResultLabel()->text(), QStringLiteral("transfer cancelled"));
}

}  // namespace
}  // namespace vex::test

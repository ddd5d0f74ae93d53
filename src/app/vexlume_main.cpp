// Vexlume: a serial terminal with a text screen and a graphics layer.
#include <QApplication>
#include <algorithm>
#include <QSocketNotifier>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/demo/demo_board.h"
#include "app/ui/form1.h"
#include "app/ui/form2.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char b = 1;
    // Nothing else is safe here; the GUI thread does the closing.
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &b, 1);
}

// SIGINT and SIGTERM close the window as the user would, so the port and the
// log are closed before the program exits.
void CloseOnSignals(QWidget& window) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char b;
        [[maybe_unused]] ssize_t n = read(signalPipe[0], &b, 1);
        window.close();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Without a display Qt aborts with a page of advice; one line says it.
[[noreturn]] void NoDisplay() {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "vexlume: cannot open the display%s%s%s; start it in a graphical session\n",
                 display ? " (DISPLAY=" : " (DISPLAY is not set", display ? display : "", ")");
    std::_Exit(1);
}

bool DisplayNamed() {
    if (std::getenv("QT_QPA_PLATFORM")) return true;
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    const vex::CommandLine cl = vex::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.action) {
        case vex::CommandLine::Action::Help:
            std::fputs(vex::UsageText().c_str(), stdout);
            return 0;
        case vex::CommandLine::Action::Version:
            std::fputs(vex::VersionText().c_str(), stdout);
            return 0;
        case vex::CommandLine::Action::Error:
            // One line: what was wrong, and where the usage is.
            std::fprintf(stderr, "vexlume: %s (see vexlume --help)\n", cl.error.c_str());
            return 2;
        case vex::CommandLine::Action::Run:
            break;
    }
    if (!DisplayNamed()) NoDisplay();
    // A platform plugin that cannot reach its display ends in a fatal message.
    // Its warnings on the way there are held back and shown only if it
    // starts after all, so a missing display is reported in one line.
    static QStringList heldWarnings;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg) NoDisplay();
        if (type >= QtWarningMsg) heldWarnings << msg;
    });
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& w : heldWarnings) std::fprintf(stderr, "%s\n", qPrintable(w));
    QApplication::setApplicationName(QStringLiteral("vexlume"));
    QApplication::setApplicationVersion(QStringLiteral(VEXLUME_VERSION));

    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    vex::DemoBoard demoBoard;  // outlives the window that talks to it
    vex::TForm1 Form1;
    vex::TForm2 Form2(Form1.TraceList());
    Form1.SetTraceWindow(&Form2);
    QObject::connect(&Form1, &vex::TForm1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    Form1.show();
    if (cl.trace) Form1.Item9Click();
    CloseOnSignals(Form1);
    if (cl.reconnectSeconds >= 0) Form1.SetReconnectWindow(static_cast<uint32_t>(cl.reconnectSeconds) * 1000u);
    if (!cl.log.empty() && !Form1.StartLogTo(cl.log))
        std::fprintf(stderr, "vexlume: cannot write the log %s: %s; running without it\n", cl.log.c_str(), std::strerror(errno));
    if (cl.demo) {
        std::string slave;
        if (demoBoard.Start(slave))
            Form1.ConnectTo(slave + ":115200" + cl.flowSuffix, false);
        else
            std::fprintf(stderr, "vexlume: the demo board cannot start: %s\n", demoBoard.LastError().c_str());
    } else if (!cl.connect.empty()) {
        Form1.ConnectTo(cl.connect);
    }
    // A line that cannot be set is said once; the port stays open.
    const std::string why = Form1.ApplyLineChoices(cl.dtr, cl.rts);
    for (size_t at = 0; at < why.size();) {
        const size_t end = std::min(why.find('\n', at), why.size());
        std::fprintf(stderr, "vexlume: %.*s\n", static_cast<int>(end - at), why.c_str() + at);
        at = end + 1;
    }
    if (!cl.paste.empty() && !Form1.PasteFile(cl.paste))
        std::fprintf(stderr, "vexlume: cannot read %s; nothing pasted\n", cl.paste.c_str());
    const int rc = app.exec();
    demoBoard.Stop();
    return rc;
}

// vexlume-replay: turns a captured session into the screen it leaves, the
// replies it provokes and the trace, as text, JSON or a PNG picture.
#include <QGuiApplication>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "app/replay/replay_tool.h"

int main(int argc, char** argv) {
    // Started with standard input closed: descriptor 0 is taken by /dev/null
    // before Qt opens anything, so no descriptor of Qt's own is read as the
    // capture; the tool knows it had none.
    const bool stdinClosed = ::fcntl(0, F_GETFD) < 0 && errno == EBADF;
    if (stdinClosed && ::open("/dev/null", O_RDONLY) != 0) return 1;
    // Fonts may need a GUI application object; no window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    char name[] = "vexlume-replay";
    char* qargv[] = {name, nullptr};
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type >= QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    QGuiApplication app(qargc, qargv);
    int rc = vex::RunReplayTool(argc, argv, stdout, stderr, stdinClosed ? -1 : 0);
    // The report's last bytes leave at the close: a full disk shows there.
    if (std::fclose(stdout) != 0 && rc == 0) {
        std::fprintf(stderr, "vexlume-replay: cannot write the report: %s\n", std::strerror(errno));
        rc = 1;
    }
    return rc;
}

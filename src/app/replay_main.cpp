// vexlume-replay: turns a captured session into the screen it leaves, the
// replies it provokes and the trace, as text, JSON or a PNG picture.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "app/replay_tool.h"

int main(int argc, char** argv) {
    // Fonts may need a GUI application object; no window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    char name[] = "vexlume-replay";
    char* qargv[] = {name, nullptr};
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type >= QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    QGuiApplication app(qargc, qargv);
    return vex::RunReplayTool(argc, argv, stdout, stderr);
}

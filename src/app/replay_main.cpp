// vexlume-replay: turns a captured session into the screen it leaves, the
// replies it provokes and the trace, as text, JSON or a PNG picture.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <fstream>
#include <string>

#include "app/replay.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vexlume-replay [FILE|-] [--json] [--png OUT.png] [--font-size 9|12|14]\n"
                 "Feeds the bytes of FILE (or standard input) through the terminal as if received\n"
                 "and prints the screen, cursor, attributes, scroll region, replies and trace.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input = "-", png;
    bool json = false;
    int fontSize = 9;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--png" && i + 1 < argc) {
            png = argv[++i];
        } else if (a == "--font-size" && i + 1 < argc) {
            fontSize = std::atoi(argv[++i]);
            if (fontSize != 9 && fontSize != 12 && fontSize != 14) return Usage();
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return Usage();
        } else {
            input = a;
        }
    }
    // Fonts may need a GUI application object; no window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    char name[] = "vexlume-replay";
    char* qargv[] = {name, nullptr};
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type >= QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    QGuiApplication app(qargc, qargv);

    std::string bytes;
    if (input == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream f(input, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "vexlume-replay: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    vex::ReplayResult r = vex::Replay(bytes, fontSize);
    std::string out = json ? vex::FormatJson(r) : vex::FormatText(r);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!png.empty() && !r.picture.save(QString::fromStdString(png), "PNG")) {
        std::fprintf(stderr, "vexlume-replay: cannot write %s\n", png.c_str());
        return 1;
    }
    return 0;
}

// The floor the window benchmarks measure against: a bare Qt 6 Widgets
// program with one label, blinking every 500 ms as the cursor does (or
// still with --still). Built by bench/build_floor.sh, outside the project's
// targets, so nothing of ours is in it.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool still = argc > 1 && std::strcmp(argv[1], "--still") == 0;
    QLabel label(QStringLiteral("floor"));
    label.setWindowTitle(QStringLiteral("qt-floor"));
    label.resize(640, 304);
    label.show();
    QTimer blink;
    QObject::connect(&blink, &QTimer::timeout, [&label] {
        label.setText(label.text().isEmpty() ? QStringLiteral("floor") : QString());
    });
    if (!still) blink.start(500);
    return app.exec();
}

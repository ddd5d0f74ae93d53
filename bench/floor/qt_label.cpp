// The floor the window benchmarks measure against: a bare Qt 6 Widgets
// program with one label, blinking every 500 ms as the cursor does (or
// still with --still). With --paint HZ it also shows a 640x288 picture that
// is new in every pixel HZ times a second, as a terminal's screen is when a
// stream scrolls more than a screenful per frame: what showing that costs
// through Qt alone. Built by bench/build_floor.sh, outside the project's
// targets, so nothing of ours is in it.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace {

// A picture that changes everywhere on each Next().
class Picture final : public QWidget {
public:
    Picture() : image_(640, 288, QImage::Format_RGB32) {
        setFixedSize(image_.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void Next() {
        ++frame_;
        for (int y = 0; y < image_.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image_.scanLine(y));
            for (int x = 0; x < image_.width(); ++x) row[x] = ((x + y + frame_) & 8) ? 0xFFC0C0C0u : 0xFF000000u;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_;
    int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool still = false;
    int paintHz = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--still") == 0) still = true;
        if (std::strcmp(argv[i], "--paint") == 0 && i + 1 < argc) paintHz = std::atoi(argv[++i]);
    }
    // Without --paint the label is the window, as it always was: the memory
    // floor stays the same program.
    QLabel* label = new QLabel(QStringLiteral("floor"));
    QWidget window;
    Picture* picture = nullptr;
    QWidget* shown = label;
    if (paintHz > 0) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        layout->addWidget(picture = new Picture);
        shown = &window;
    }
    shown->setWindowTitle(QStringLiteral("qt-floor"));
    shown->resize(640, 304);
    shown->show();
    QTimer blink;
    QObject::connect(&blink, &QTimer::timeout,
                     [label] { label->setText(label->text().isEmpty() ? QStringLiteral("floor") : QString()); });
    if (!still) blink.start(500);
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, [picture] { picture->Next(); });
    if (picture) frames.start(1000 / paintHz);
    const int code = app.exec();
    if (!picture) delete label;
    return code;
}

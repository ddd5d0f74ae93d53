// The main window: the text layer with the graphics layer over it and the
// cursor block, driven by its timers. A thin layer: every handler translates
// the event and calls the terminal core.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "model/terminal.h"

namespace vex {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    Terminal& Term() { return *term_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Timer1Timer();
    void Timer2Timer();
    void FormKeyPress(uint8_t ch);
    void ToggleConnection();
    void FitToLayers();

    std::unique_ptr<TickSource> ticks_;
    std::unique_ptr<SerialDevice> device_;
    std::unique_ptr<MessageBox> messages_;
    std::unique_ptr<Beeper> beeper_;
    std::unique_ptr<Terminal> term_;
    QTimer Timer1;
    QTimer Timer2;
};

}  // namespace vex

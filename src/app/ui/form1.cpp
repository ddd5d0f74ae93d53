#include "app/ui/form1.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "app/ui/qt_message_box.h"
#include "base/timings.h"
#include "fonts/terminal_font.h"
#include "graphics/compose.h"
#include "platform/audio_beeper.h"
#include "platform/posix_serial_device.h"
#include "platform/system_tick_source.h"
#include "serial/serial_port.h"
#include "session/bring_up.h"
#include "session/receive_pump.h"
#include "session/timers.h"
#include "text/text_screen.h"

namespace vex {

TForm1::TForm1()
    : ticks_(std::make_unique<SystemTickSource>()),
      device_(std::make_unique<PosixSerialDevice>()),
      messages_(std::make_unique<QtMessageBox>(this)),
      beeper_(std::make_unique<AudioBeeper>()) {
    term_ = std::make_unique<Terminal>(Seams{.ticks = ticks_.get(),
                                             .device = device_.get(),
                                             .messages = messages_.get(),
                                             .beeper = beeper_.get()});
    setWindowTitle(QStringLiteral("Vexlume"));
    BringUp(*term_, CellChoice{.font = MakeTerminalFont(9)});
    FitToLayers();
    setFocusPolicy(Qt::StrongFocus);

    Timer1.setInterval(kTimer1IntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2.setInterval(kTimer2IntervalMs);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer1.start();
    Timer2.start();
}

TForm1::~TForm1() = default;

void TForm1::FitToLayers() { setFixedSize(term_->text.Image().size()); }

void TForm1::Timer1Timer() { vex::Timer1Timer(*term_); }

void TForm1::Timer2Timer() {
    // Repaint only when the pump took bytes: an idle terminal stays idle.
    uint32_t tail = term_->st.RxTail;
    vex::Timer2Timer(*term_);
    if (term_->st.RxTail != tail) update();
}

void TForm1::paintEvent(QPaintEvent*) {
    Terminal& t = *term_;
    QPainter p(this);
    p.drawImage(0, 0, ComposeLayers(t.text.Sync(t.st.ScreenText), t.gfx));
    int col = std::min(t.st.CurCol, kScreenCols);
    p.fillRect((col - 1) * t.Cursor.Width, (t.st.CurRow - 1) * t.Cursor.Height, t.Cursor.Width, t.Cursor.Height, Qt::red);
}

void TForm1::FormKeyPress(uint8_t ch) {
    Terminal& t = *term_;
    t.st.LastKey = ch;
    if (t.st.CommState.load() == kOnline) {
        ShortString s;
        s.Set(ch);
        WritePort(t, s);
    } else {
        OutputChar(t, ch);
    }
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    QByteArray text = e->text().toLatin1();
    for (char c : text) FormKeyPress(static_cast<uint8_t>(c));
    update();
}

void TForm1::ToggleConnection() {
    Terminal& t = *term_;
    if (t.st.CommState.load() == kOnline) {
        ClosePort(t);
        return;
    }
    bool ok = false;
    QString text = QInputDialog::getText(this, QStringLiteral("connect"), QStringLiteral("port:baud"), QLineEdit::Normal,
                                         QString::fromStdString(t.st.CommPortName.empty() ? "ttyUSB0:115200" : t.st.CommPortName), &ok);
    int colon = text.indexOf(QLatin1Char(':'));
    if (!ok || colon < 0) return;
    OpenPort(t, text.left(colon).toStdString(), "baud=" + text.mid(colon + 1).toStdString() + " parity=n data=8 stop=1");
}

void TForm1::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    bool online = term_->st.CommState.load() == kOnline;
    menu.addAction(online ? QStringLiteral("disconnect") : QStringLiteral("connect"), this, &TForm1::ToggleConnection);
    menu.exec(e->globalPos());
}

void TForm1::closeEvent(QCloseEvent* e) {
    ClosePort(*term_);
    e->accept();
}

}  // namespace vex

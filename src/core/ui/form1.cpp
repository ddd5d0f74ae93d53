/*
 * Runs one terminal inside a Qt widget, all of it sharing the state in term_. Timer1 polls the
 * port and steps the break signal, Timer2 runs the receive pump, and paintEvent draws what the two
 * layers hold. Keys go to the port while online and straight to the screen otherwise. The context
 * menu opens or closes the port, and closing the window closes it too.
 */
#include "core/ui/form1.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "core/receive_pump.h"
#include "core/ui/qt_message_box.h"
#include "display/design_font.h"
#include "graphics/compose.h"
#include "graphics/gfx_actions.h"
#include "platform/audio_beeper.h"
#include "platform/posix_serial_device.h"
#include "serial/break_signal.h"
#include "serial/port_polling.h"
#include "serial/serial_port.h"
#include "terminal/text_screen.h"

namespace vex {

TForm1::TForm1()
    : ticks_(std::make_unique<SystemTickSource>()),
      device_(std::make_unique<PosixSerialDevice>()),
      messages_(std::make_unique<QtMessageBox>(this)),
      trace_(std::make_unique<HiddenTrace>()),
      beeper_(std::make_unique<AudioBeeper>()) {
    // The terminal gets raw pointers, so the objects behind them must outlive its last use. The
    // log seam starts null.
    term_ = std::make_unique<Terminal>(Seams{ticks_.get(), device_.get(), messages_.get(), trace_.get(), beeper_.get(), nullptr});
    Terminal& t = *term_;
    setWindowTitle(QStringLiteral("Vexlume"));
    t.st.DefaultFontName = "Terminal";
    t.st.DefaultFontCharset = kCharsetOem;
    t.Cursor.Font = MakeDesignFont(9);
    t.Cursor.AutoSize = true;
    t.Cursor.FitToFont();
    SetUpTextLayer(t);
    GfxSetUp(t);
    uint32_t now = t.Now();
    // All three ticks start at the present, so elapsed times are not measured from tick zero.
    t.st.LastRxTick = t.st.LastTxTick = t.st.LastEscTick = now;
    ClearArea(t, 1, 1, kScreenCols, kScreenRows);
    GotoXY(t, 1, 1);
    // The window takes its fixed size from the text image, so the text layer has to be set up
    // first.
    FitToLayers();
    setFocusPolicy(Qt::StrongFocus);

    Timer1.setInterval(15);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2.setInterval(45);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer1.start();
    Timer2.start();
}

TForm1::~TForm1() = default;

void TForm1::FitToLayers() { setFixedSize(term_->text.Image().size()); }

void TForm1::Timer1Timer() {
    PollPort(*term_);
    BreakStep(*term_);
}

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
    // CurCol may stand past the last column: 81 is drawn at column 80, its left edge at 79 cell
    // widths. The cursor is painted last, over both layers.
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
    // A key without text, such as Shift alone, yields no bytes; an event with several characters
    // sends them one by one.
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
    // The first colon splits the answer: "ttyUSB0:115200" opens "ttyUSB0" with "baud=115200
    // parity=n data=8 stop=1".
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

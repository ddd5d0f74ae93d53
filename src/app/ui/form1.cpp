#include "app/ui/form1.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QThread>
#include <algorithm>

#include "app/ui/key_event.h"
#include "app/ui/layer_views.h"
#include "app/ui/form2.h"
#include "app/ui/qt_message_box.h"
#include "app/ui/status_labels.h"
#include "base/timings.h"
#include "fonts/terminal_font.h"
#include "platform/audio_beeper.h"
#include "platform/file_settings_store.h"
#include "platform/posix_serial_device.h"
#include "platform/system_tick_source.h"
#include "serial/serial_port.h"
#include "session/bring_up.h"
#include "session/keyboard.h"
#include "session/receive_pump.h"
#include "session/settings.h"
#include "session/timers.h"
#include "text/text_screen.h"

namespace vex {

namespace {

// The screen starts 2 pixels below the status row's labels.
constexpr int kScreenTop = StatusLabels::kHeight + 2;
// The status row ends at Label8's right edge.
constexpr int kStatusRowWidth = 574 + 49;

}  // namespace

TForm1::TForm1()
    : ticks_(std::make_unique<SystemTickSource>()),
      device_(std::make_unique<PosixSerialDevice>()),
      messages_(std::make_unique<QtMessageBox>(this)),
      beeper_(std::make_unique<AudioBeeper>()),
      settings_(std::make_unique<FileSettingsStore>()) {
    term_ = std::make_unique<Terminal>(Seams{.ticks = ticks_.get(),
                                             .device = device_.get(),
                                             .messages = messages_.get(),
                                             .trace = &traceList_,
                                             .beeper = beeper_.get(),
                                             .settings = settings_.get()});
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    Terminal& t = *term_;
    setWindowTitle(QStringLiteral("Tessarine"));
    setWindowIconText(QStringLiteral("Vexlume"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFocusPolicy(Qt::StrongFocus);

    BringUp(t, CellChoiceFor(ReadStartupSettings(*t.io.settings, t.st)));

    status_ = std::make_unique<StatusLabels>(this);
    Image1 = new TextLayerView(t, this);
    Image2 = new GfxLayerView(t, this);
    Cursor = new CursorBlock(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setToolTip(QStringLiteral(
        "Select the text you want to copy using the mouse,\nthen press control-C to copy it to the clipboard.\n"
        "When finished, press ENTER to exit this view."));
    Memo1->setEnabled(false);
    Memo1->hide();
    Memo1->lower();
    Image1->raise();
    Image2->raise();
    Cursor->raise();
    Image2->hide();
    FitToLayers();

    Timer1.setInterval(kTimer1IntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2.setInterval(kTimer2IntervalMs);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer3.setInterval(kTimer3IdleIntervalMs);
    connect(&Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    Timer4.setInterval(kTimer4IntervalMs);
    connect(&Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    Timer1.start();
    Timer2.start();
    Timer3.start();
}

void TForm1::FitToLayers() {
    const QSize layer = term_->text.Image().size();
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Memo1)})
        w->setGeometry(0, kScreenTop, layer.width(), layer.height());
    Cursor->resize(term_->Cursor.Width, term_->Cursor.Height);
    setFixedSize(std::max(layer.width(), kStatusRowWidth), kScreenTop + layer.height());
    RefreshLayers();
    PlaceCursor();
}

void TForm1::RefreshLayers() {
    Image1->Refresh();
    Image2->Refresh();
    sincePaint_.start();
}

// Bytes arriving between two pump ticks are taken at once, within the
// frame's budget; the notifier follows the port handle as it opens and closes.
void TForm1::WatchPort() {
    const int handle = term_->st.CommHandle.load();
    if (handle == watchedHandle_) return;
    portNotifier_.reset();
    watchedHandle_ = handle;
    if (handle < 0) return;
    portNotifier_ = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    connect(portNotifier_.get(), &QSocketNotifier::activated, this, &TForm1::PortReadable);
}

void TForm1::PortReadable() {
    portNotifier_->setEnabled(false);
    const bool ran = schedule_.BytesArrived(*term_);
    WatchPort();
    WakePump();
    // A frame's worth of painting at most: the pump tick repaints anyway.
    if (ran && (!sincePaint_.isValid() || sincePaint_.elapsed() >= 40)) RefreshLayers();
    // With the budget spent, the next pump tick takes the bytes and listens again.
    if (!ran) {
        if (!Timer2.isActive()) Timer2.start();
    }
    else if (portNotifier_) portNotifier_->setEnabled(true);
}

// The cursor block follows the text cursor at once after local changes; the
// blink and the regular placement come from the status line's tick.
void TForm1::PlaceCursor() {
    const Terminal& t = *term_;
    const int col = std::clamp(t.st.CurCol, 1, kScreenCols);
    const int row = std::clamp(t.st.CurRow, 1, kScreenRows);
    Cursor->setGeometry(Image1->x() + (col - 1) * t.Cursor.Width, Image1->y() + (row - 1) * t.Cursor.Height,
                        t.Cursor.Width, t.Cursor.Height);
}

void TForm1::Timer1Timer() {
    vex::Timer1Timer(*term_, statusView_);
    status_->Apply(statusView_);
    const LayerRect& c = statusView_.Cursor;
    const QRect cell(Image1->x() + c.Left, Image1->y() + c.Top, c.Width, c.Height);
    if (Cursor->geometry() != cell) Cursor->setGeometry(cell);
    if (Cursor->isVisible() != statusView_.CursorVisible) Cursor->setVisible(statusView_.CursorVisible);
    WatchPort();
    WakePump();
}

void TForm1::Item9Click() {
    if (!Form2) return;
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

// The pump ticks while there is work for it (bytes in the ring, a message to
// show) and sleeps otherwise; arriving bytes and new messages wake it.
void TForm1::WakePump() {
    const TerminalState& s = term_->st;
    if (!Timer2.isActive() && (s.RxHead != s.RxTail || !s.CommErrorText.Empty())) Timer2.start();
}

void TForm1::Timer2Timer() {
    schedule_.FrameTick(*term_);
    WatchPort();
    if (portNotifier_) portNotifier_->setEnabled(true);
    RefreshLayers();
    const TerminalState& s = term_->st;
    if (s.RxHead == s.RxTail && s.CommErrorText.Empty()) Timer2.stop();
}

void TForm1::Timer3Timer() {}

void TForm1::Timer4Timer() { Timer4.stop(); }

void TForm1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
}

void TForm1::keyPressEvent(QKeyEvent* e) { OnKey(*e); }

void TForm1::keyReleaseEvent(QKeyEvent* e) { OnKey(*e); }

void TForm1::OnKey(const QKeyEvent& e) {
    const KeyOutcome outcome = HandleKeyEvent(*term_, ToKeyEvent(e), Memo1->isVisible());
    if (outcome.closeSelectView) Memo1->hide();
    // Local echo, clears and the reset show at once.
    RefreshLayers();
    PlaceCursor();
    WakePump();
}

void TForm1::ConnectTo(const std::string& portAndBaud) {
    const size_t colon = portAndBaud.rfind(':');
    const std::string port = colon == std::string::npos ? portAndBaud : portAndBaud.substr(0, colon);
    const std::string baud = colon == std::string::npos ? "38400" : portAndBaud.substr(colon + 1);
    OpenPort(*term_, port, "baud=" + baud + " parity=n data=8 stop=1");
    WatchPort();
    WakePump();
    if (term_->st.CommState.load() == kOnline) {
        term_->st.CommPortName = port;
        term_->st.CommBaud = std::atoi(baud.c_str());
    }
}

void TForm1::Item1Click() {
    Terminal& t = *term_;
    if (t.st.CommState.load() > kOffline) {
        ClosePort(t);
        WatchPort();
        return;
    }
    bool ok = false;
    QString text = QInputDialog::getText(this, QStringLiteral("CONNECT"), QStringLiteral("enter <port>:<baud>"),
                                         QLineEdit::Normal, QStringLiteral("ttyUSB0:115200"), &ok);
    if (ok) ConnectTo(text.toStdString());
}

void TForm1::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    const int32_t state = term_->st.CommState.load();
    if (state == kOffline) {
        menu.addAction(QStringLiteral("CONNECT"), this, &TForm1::Item1Click);
    } else {
        QAction* a = menu.addAction(QStringLiteral("DISCONNECT"), this, &TForm1::Item1Click);
        a->setEnabled(state != kVerifying);
    }
    menu.addAction(QStringLiteral("command window"), this, &TForm1::Item9Click);
    menu.exec(e->globalPos());
}

void TForm1::FormClose() {
    Terminal& t = *term_;
    if (t.st.CommState.load() > kOffline) {
        try {
            ClosePort(t);
        } catch (...) {
            // A close that fails must not keep the window open.
        }
    }
    if (t.st.LogActive) {
        t.st.LogActive = false;
        try {
            t.io.log->Close();
        } catch (...) {
        }
    }
    // Gives the port-loss watcher time to see the port gone.
    QThread::msleep(200);
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        portNotifier_.reset();
        Timer1.stop();
        Timer2.stop();
        Timer3.stop();
        Timer4.stop();
        FormClose();
    }
    e->accept();
    emit Closed();
}

}  // namespace vex

#include "app/window/ui/form1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "app/window/ui/first_window_hint.h"
#include "app/window/ui/form2.h"
#include "app/window/ui/hex_view.h"
#include "app/window/ui/key_event.h"
#include "app/window/ui/layer_views.h"
#include "app/window/ui/popup_menu.h"
#include "app/window/ui/qt_connect_asker.h"
#include "app/window/ui/scrollback_view.h"
#include "app/window/ui/select_view.h"
#include "app/window/ui/status_labels.h"
#include "platform/file_settings_store.h"
#include "serial/serial_port.h"
#include "session/commands/menu_commands.h"
#include "session/commands/mouse.h"
#include "session/port/connect.h"
#include "session/port/port_watch.h"
#include "session/setup/bring_up.h"
#include "session/setup/profiles.h"
#include "session/setup/settings.h"
#include "session/setup/zoom.h"
#include "text/output_log.h"
#include "texttools/listing_capture.h"
#include "texttools/paste_echo.h"
#include "texttools/paste_engine.h"
#include "texttools/paste_options.h"

namespace vex {

namespace {

// The caption's word while the board holds the line (CTS low or XOFF).
constexpr char kLineHeldText[] = "held by the board";

}  // namespace

TForm1::TForm1(const std::string& profile) : seams_(this, profile) {
    term_ = std::make_unique<Terminal>(seams_.For(&traceList_));
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    Terminal& t = *term_;
    setWindowTitle(QStringLiteral("Tessarine"));
    setWindowIconText(QStringLiteral("Vexlume"));
    // At a fixed zoom the window's size is fixed too; "fit" lets it grow.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    ReadSettings();

    pasteTap_ = std::make_unique<PasteEchoTap>(t.tap, t.paste, *t.io.ticks);
    asker_ = std::make_unique<QtConnectAsker>(this);
    connect_ = std::make_unique<ConnectCommand>(t, *asker_);
    connect_->SetProfileActions(
        [] { return ListProfiles(FileSettingsStore::DefaultPath()); },
        [this](const std::string& name, const std::string& text) { return menu_->SaveProfile(name, text); });
    status_ = std::make_unique<StatusLabels>(this);
    PopupMenu1 = std::make_unique<PopupMenu>(Handlers(), this);
    MakeLayerViews();
    zoom_->Fit();
    keySettle_.setSingleShot(true);
    connect(&keySettle_, &QTimer::timeout, this, &TForm1::SettleKeys);

    // The watcher's thread, last: it checks the port after device changes.
    watch_ = std::make_unique<PortWatch>(t);
    watch_->Reconnect().SetWindow(ReconnectWindowFromSettings(*t.io.settings));
    seams_.device->Network().SetConnectBound(ConnectBoundFromSettings(*t.io.settings));
    connect_->SetPortActions(
        [this](const std::string& port, const LineSettings& line) { return watch_->Connect(port, line); },
        [this] { watch_->Disconnect(); });
    loop_ =
        std::make_unique<ReceiveLoop>(t, *watch_,
                                      ReceiveLoopHooks{.paint = [this](bool withStatus) { PaintReceived(withStatus); },
                                                       .showStatus = [this] { ShowStatus(); },
                                                       .tick = [this] { Tick(); },
                                                       .pumpTick = [this] { hint_->Follow(*term_); }});
    transfers_ = std::make_unique<TransferRunner>(t, *loop_, this, [this] { ShowStatus(); });
    menu_ = std::make_unique<MenuActions>(t, *loop_, this, [this] { CellsChanged(); });
    loop_->Start();
}

void TForm1::ReadSettings() {
    Terminal& t = *term_;
    // A saved font whose screen would not fit on the display is refused.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableSize() - QSize(0, ZoomLayout::kScreenTop) : QSize();
    std::string refused;
    BringUp(t, StartupCells(ReadStartupSettings(*t.io.settings, t.screen), room.width(), room.height(), &refused));
    if (!refused.empty()) std::fprintf(stderr, "vexlume: %s\n", refused.c_str());
    t.history.SetCapacity(ScrollbackLinesFromSettings(*t.io.settings));
    ReadLineDiscipline(*t.io.settings, t.discipline);
    t.log.LogTimestamps = LogTimestampsFromSettings(*t.io.settings);
    ReadPasteOptions(*t.io.settings, t.pasteOptions);
}

MenuHandlers TForm1::Handlers() {
    return MenuHandlers{
        .Item1Click = [this] { Item1Click(); },
        .Item2Click = [this] { menu_->Item2Click(); },
        .Item3Click = [this](PasteChoice c) { menu_->Item3Click(c); },
        .Item4Click = [this](int entry) { menu_->Item4Click(entry); },
        .Item5Click = [this](int colour) { ChooseDefaultColour(term_->screen, *term_->io.settings, colour + 1); },
        .Item6Click = [this](int mode) { ChooseDimOption(term_->screen, *term_->io.settings, mode); },
        .Item7Click = [this](ClearCommand what) { Item7Click(what); },
        .Item8Click = [this] { Item8Click(); },
        .Item9Click = [this] { Item9Click(); },
        .Item11Click = [this] { OpenScrollback(); },
        .Item12Click = [this](int choice) { ChooseZoom(choice); },
        .Item13Click = [this](LineEntry entry) { menu_->Item13Click(entry); },
        .Item14Click = [this] { menu_->Item14Click(); },
        .TransferClick = [this](TransferChoice choice) { transfers_->Choose(choice); },
        .Item15Click = [this](bool start) { menu_->Item15Click(start); },
        .ItemLogStampsClick = [this](bool on) { ChooseLogTimestamps(term_->log, *term_->io.settings, on); },
        .ItemHexViewClick = [this] { ItemHexViewClick(); },
        .ItemLocalEchoClick = [this](bool on) { ChooseLocalEcho(term_->discipline, *term_->io.settings, on); },
        .ItemLineEndsClick = [this](int entry) { menu_->ItemLineEndsClick(entry); },
        .PopupMenu1Popup = [this] { PopupMenu1Popup(); },
    };
}

void TForm1::MakeLayerViews() {
    Terminal& t = *term_;
    Image1 = new TextLayerView(t, this);
    Image2 = new GfxLayerView(t, this);
    Cursor = new CursorBlock(this);
    Memo1 = new SelectView(t, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2->setObjectName(QStringLiteral("Image2"));
    Cursor->setObjectName(QStringLiteral("Cursor"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Named for a screen reader by the menu's captions for them.
    Image1->setAccessibleName(QStringLiteral("text layer"));
    Image2->setAccessibleName(QStringLiteral("GFX layer"));
    Memo1->setAccessibleName(QStringLiteral("select and copy"));
    Scrollback = new ScrollbackView(t, this);
    Scrollback->setObjectName(QStringLiteral("Scrollback"));
    Scrollback->onEscape = [this] { CloseScrollback(); };
    Memo1->setToolTip(QStringLiteral(
        "Select the text you want to copy using the mouse,\nthen press control-C to copy it to the clipboard.\n"
        "When finished, press ENTER to exit this view."));
    Memo1->lower();
    hint_ = new FirstWindowHint(this);
    Image1->raise();
    Image2->raise();
    hint_->raise();
    Cursor->raise();
    Image2->hide();
    zoom_ = std::make_unique<ZoomLayout>(*this, t, ZoomViews{Image1, Image2, Memo1, Scrollback, hint_, Cursor},
                                         [this](bool refresh) {
                                             if (refresh) RefreshLayers();
                                             PlaceCursor();
                                         });
    zoom_->Restore(ZoomFromSettings(*t.io.settings));
}

void TForm1::SetReconnectWindow(uint32_t ms) { watch_->Reconnect().SetWindow(ms); }

void TForm1::SetConnectTimeout(uint32_t ms) { seams_.device->Network().SetConnectBound(ms); }

void TForm1::ChooseZoom(int choice) {
    zoom_->SetZoom(choice);
    SaveZoom(*term_->io.settings, choice);
}

void TForm1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (zoom_) zoom_->Resized();
}

void TForm1::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (zoom_) zoom_->Moved();
}

void TForm1::RefreshLayers() {
    Image1->Refresh();
    Image2->Refresh();
    Scrollback->Refresh();
}

void TForm1::PaintReceived(bool withStatus) {
    RefreshLayers();
    if (withStatus) ShowStatus();
    PlaceCursor();
}

// The cursor block follows the text cursor at once after local changes; the
// blink and the regular placement come from the status line's tick.
void TForm1::PlaceCursor() {
    const Terminal& t = *term_;
    const int col = std::clamp(t.screen.CurCol, 1, kScreenCols);
    const int row = std::clamp(t.screen.CurRow, 1, kScreenRows);
    const int w = t.cell.Width * zoom_->Scale(), h = t.cell.Height * zoom_->Scale();
    Cursor->setGeometry(Image1->x() + (col - 1) * w, Image1->y() + (row - 1) * h, w, h);
}

void TForm1::Tick() {
    menu_->Tick();
    hint_->Follow(*term_);
    if (startPending_ && watch_->Reconnect().State() != ReconnectState::Connecting) {
        startPending_ = false;
        emit StartSettled();
        // What the start came to (and the line choices made on it) shows
        // at the next tick, not the next idle one.
        loop_->StatusChanged();
    }
}

void TForm1::ShowStatus() {
    const StatusView& statusView_ = loop_->Status();
    // A reconnect in waiting or just done says so in the caption, and so
    // does a board that holds the line with its flow control.
    std::string watchText = watch_->StatusText();
    if (LineHeld(*term_, term_->Now()))
        watchText = watchText.empty() ? kLineHeldText : watchText + "   " + kLineHeldText;
    // A paste's progress bar, or the summary of the one that just ended.
    if (!statusView_.PasteNote.empty())
        watchText = watchText.empty() ? statusView_.PasteNote : statusView_.PasteNote + "   " + watchText;
    // A transfer says how it goes, and its result for a while after.
    if (const std::string note = transfers_->CaptionNote(term_->Now()); !note.empty())
        watchText = watchText.empty() ? note : watchText + "   " + note;
    if (ListingRuns(*term_)) {
        const std::string saving =
            "saving the listing: " + std::to_string(term_->listing.LineEnds) + " lines (Alt+Z cancels)";
        watchText = watchText.empty() ? saving : watchText + "   " + saving;
    }
    if (watchText.empty()) {
        status_->Apply(statusView_);
    } else {
        StatusView shown = statusView_;
        shown.Caption = watchText + "   " + shown.Caption;
        status_->Apply(shown);
    }
    const LayerRect& c = statusView_.CursorCell;
    const int z = zoom_->Scale();
    const QRect cell(Image1->x() + c.Left * z, Image1->y() + c.Top * z, c.Width * z, c.Height * z);
    if (Cursor->geometry() != cell) Cursor->setGeometry(cell);
    if (Cursor->isVisible() != statusView_.CursorVisible) Cursor->setVisible(statusView_.CursorVisible);
}

void TForm1::ItemHexViewClick() {
    // Made at the first showing: until then the hex view costs nothing at all.
    if (!hexView_) hexView_ = std::make_unique<HexView>(*term_);
    hexView_->show();
    hexView_->raise();
    hexView_->activateWindow();
}

void TForm1::Item9Click() {
    if (!Form2) return;
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Around the screen (a fitted window's room to spare, the scrollback's
    // smaller page) the screen's own background, under the status row.
    const QColor surround = QColor::fromRgb(kPalette[term_->screen.DefaultBG & 15].Argb());
    ForEachBand(e->rect(), [&](const QRect& band) {
        const QRect status = band.intersected(QRect(0, 0, width(), ZoomLayout::kScreenTop));
        if (!status.isEmpty()) p.fillRect(status, palette().button());
        const QRect below =
            band.intersected(QRect(0, ZoomLayout::kScreenTop, width(), height() - ZoomLayout::kScreenTop));
        if (!below.isEmpty()) p.fillRect(below, surround);
    });
}

void TForm1::keyPressEvent(QKeyEvent* e) { OnKey(*e); }

void TForm1::keyReleaseEvent(QKeyEvent* e) { OnKey(*e); }

void TForm1::OnKey(const QKeyEvent& e) {
    // A modifier alone (Shift for the connect query) is no use of the window yet.
    const int key = e.key();
    const bool modifier = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
                          key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
    if (e.type() == QEvent::KeyPress && !modifier) hint_->Dismiss();
    AfterKeys(keyboard_.Event(*term_, ToKeyEvent(e), Memo1->isVisible(), Scrollback->isVisible()));
}

void TForm1::SettleKeys() { AfterKeys(keyboard_.Settle(*term_, Memo1->isVisible(), Scrollback->isVisible())); }

void TForm1::AfterKeys(const KeyOutcome& outcome) {
    const int32_t settleMs = keyboard_.MsToSettle(term_->Now());
    if (settleMs >= 0)
        keySettle_.start(settleMs);
    else
        keySettle_.stop();
    if (outcome.closeSelectView) CloseSelectView();
    if (outcome.closeScrollback) CloseScrollback();
    if (outcome.openScrollback) OpenScrollback(outcome.scrollbackRows);
    if (outcome.openHexView) ItemHexViewClick();
    loop_->WakePaste();
    // Local echo, clears and the reset show at once. This is not the pump's
    // paint: the echo that answers the key is painted as soon as it arrives.
    RefreshLayers();
    PlaceCursor();
    loop_->WakePump();
}

void TForm1::ConnectTo(const std::string& portAndBaud, bool remember) {
    connect_->ConnectFromText(portAndBaud, remember);
    startPending_ = watch_->Reconnect().State() == ReconnectState::Connecting;
    hint_->Follow(*term_);
    loop_->WatchPort();
    loop_->WakePump();
}

void TForm1::Item1Click() {
    const bool wasOffline = term_->link.CommState.load() == kOffline;
    connect_->Item1Click();
    // DTR and RTS at open, as the settings (a profile's) ask, after every
    // connect of the dialog as after the command line's; a line that cannot
    // be set is said, and the port stays open.
    if (wasOffline && term_->link.CommState.load() == kOnline) {
        SettingsStore& s = *term_->io.settings;
        if (const std::string unset = ApplyLineChoices(DtrAtOpenFromSettings(s), RtsAtOpenFromSettings(s));
            !unset.empty())
            term_->io.messages->Show(unset);
    }
    hint_->Follow(*term_);
    loop_->WatchPort();
    loop_->WakePump();
}

void TForm1::PopupMenu1Popup() {
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    PopupMenu1->Apply(vex::PopupMenu1Popup(*term_, shift), zoom_->Choice());
    PopupMenu1->EnableZooms(zoom_->LargestZoom());
}

std::string TForm1::ApplyLineChoices(DtrChoice dtr, RtsChoice rts) {
    return vex::ApplyLineChoices(term_->link, *term_->io.device, term_->Now(), dtr, rts);
}

void TForm1::contextMenuEvent(QContextMenuEvent* e) {
    // The text views have no context menu while they are open.
    if (ViewOpen()) return;
    PopupMenu1->Exec(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard);
}

void TForm1::Item8Click() {
    Memo1->Open();
    Cursor->raise();
}

void TForm1::CloseSelectView() {
    Memo1->Close();
    setFocus();
}

bool TForm1::ViewOpen() const { return Memo1->isVisible() || Scrollback->isVisible(); }

void TForm1::OpenScrollback(int rows) {
    if (ViewOpen()) return;
    zoom_->ScrollbackShown(true);
    Scrollback->Open();
    zoom_->PlaceScrollback();
    if (rows != 0) Scrollback->ScrollBy(rows);
}

void TForm1::CloseScrollback() {
    Scrollback->Close();
    zoom_->ScrollbackShown(false);
    setFocus();
}

// Zoom shows the layer larger; the pixel under the mouse is the same.
QPointF TForm1::LayerPoint(const QPointF& windowPos) const {
    return (windowPos - QPointF(Image1->pos())) / zoom_->Scale();
}

bool TForm1::OnCursor(const QPointF& windowPos) const {
    return Cursor->isVisible() && Cursor->geometry().contains(windowPos.toPoint());
}

void TForm1::mousePressEvent(QMouseEvent* e) {
    // Nothing reaches the board while the scrollback is read.
    if (Scrollback->isVisible()) return;
    const QPointF p = LayerPoint(e->position());
    FormMouseDown(*term_, e->button() == Qt::LeftButton, p.x(), p.y(), OnCursor(e->position()));
    // The X habit: the middle button pastes the primary selection.
    if (e->button() == Qt::MiddleButton &&
        PasteFromSelection(term_->paste, term_->pasteOptions, term_->link, *term_->io.clipboard))
        loop_->WakePaste();
}

void TForm1::mouseMoveEvent(QMouseEvent* e) {
    // Moves over the labels and the select view arrive here too, in this
    // window's coordinates.
    const QPointF windowPos = mapFromGlobal(e->globalPosition());
    const QPointF p = LayerPoint(windowPos);
    FormMouseMove(term_->input, term_->screen, term_->cell, p.x(), p.y(), OnCursor(windowPos));
}

void TForm1::wheelEvent(QWheelEvent* e) {
    // The open scrollback takes the wheel on its page; elsewhere it sends nothing.
    if (Scrollback->isVisible()) return;
    // Shift with the wheel turned up opens the scrollback where the wheel
    // asks, three rows a notch as its page scrolls; the plain wheel stays
    // the board's cursor keys. Some platforms turn a Shift wheel sideways.
    if (e->modifiers() & Qt::ShiftModifier) {
        const QPoint d = e->angleDelta();
        shiftWheelRest_ += d.y() != 0 ? d.y() : d.x();
        const int notches = shiftWheelRest_ / 120;
        shiftWheelRest_ -= notches * 120;
        if (notches > 0) OpenScrollback(-3 * notches);
        if (notches < 0) shiftWheelRest_ = 0;  // down from the live screen: nowhere to go
        return;
    }
    FormMouseWheel(*term_, e->angleDelta().y());
}

void TForm1::CellsChanged() {
    // Larger cells can make a fixed zoom's window larger than the screen.
    zoom_->CellsChanged();
}

void TForm1::Item7Click(ClearCommand what) {
    vex::Item7Click(*term_, what);
    RefreshLayers();
}

void TForm1::FormClose() {
    Terminal& t = *term_;
    if (t.link.CommState.load() > kOffline) {
        try {
            watch_->Disconnect();
        } catch (...) {
            // A close that fails must not keep the window open.
        }
    }
    StopLog(t.log, *t.io.log);
    // Gives the port-loss watcher time to see the port gone.
    QThread::msleep(200);
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        loop_->Stop();
        transfers_->Stop();
        FormClose();
    }
    e->accept();
    emit Closed();
}

}  // namespace vex

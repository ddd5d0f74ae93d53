// The main window: the status row, the text layer with the graphics layer
// over it and the cursor block, driven by its receive loop (the port's
// notifier and the four timers). A thin layer: every handler translates the
// event and calls the terminal core. GUI thread.
#pragma once

#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/window/ui/menu_actions.h"
#include "app/window/ui/popup_menu.h"
#include "app/window/ui/receive_loop.h"
#include "app/window/ui/transfer_runner.h"
#include "app/window/ui/window_seams.h"
#include "app/window/ui/zoom_layout.h"
#include "model/terminal.h"
#include "model/trace_line_list.h"
#include "platform/port_device.h"
#include "serial/line_control.h"
#include "session/commands/keyboard.h"
#include "session/setup/zoom.h"
#include "session/transfer/file_transfer.h"
#include "texttools/listing_save.h"

namespace vex {

class ConnectCommand;
class PasteEchoTap;
class PortWatch;
class CursorBlock;
class ScrollbackView;
class FirstWindowHint;
class SelectView;
class QtConnectAsker;
class GfxLayerView;
class StatusLabels;
class TForm2;
class HexView;
class TextLayerView;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // profile: the settings of that profile over the main ones (see
    // session/setup/profiles.h); empty: the main settings alone.
    explicit TForm1(const std::string& profile = {});
    ~TForm1() override;

    // Each paste's summary also goes to standard error.
    void SummariesToStderr() { loop_->SummariesToStderr(); }
    Terminal& Term() { return *term_; }
    // The trace window's contents, which exist before the window does.
    TraceLineList& TraceList() { return traceList_; }
    // Form2 is made after Form1 and handed over here.
    void SetTraceWindow(TForm2* form2) { Form2 = form2; }
    // "command window": the trace window shown and brought to the front.
    void Item9Click();
    // "hex view" and Alt+X: the hex view shown and brought to the front.
    void ItemHexViewClick();
    HexView* HexWindow() const { return hexView_.get(); }

    // Connects as if the text had been confirmed in the connect query; a
    // failure leaves its message pending and the window offline. remember:
    // the text is saved as the last connection.
    void ConnectTo(const std::string& portAndBaud, bool remember = true);
    // After a lost port, open it again when its device returns within ms
    // (0: never).
    void SetReconnectWindow(uint32_t ms);
    // The bound on a network port's name lookup and connect.
    void SetConnectTimeout(uint32_t ms);
    // The command line's --dtr and --rts, right after the port opened: what
    // could not be set, one line each; empty when all went well.
    std::string ApplyLineChoices(DtrChoice dtr, RtsChoice rts);
    // "LOG to file" with a file given: false when it cannot be written, and
    // why in words that follow the file's name.
    bool StartLogTo(const std::string& path, std::string* why = nullptr) { return menu_->StartLogTo(path, why); }
    // "from text file" with a file given: false when it gives no paste, and
    // why in words that follow the file's name.
    bool PasteFile(const std::string& path, std::string* why = nullptr) { return menu_->PasteFile(path, why); }
    // "save listing…" with its answers given (--save-listing): the outcome
    // is over at once when the file cannot be made ready; else the save runs
    // on Timer1 and ends in the listing-done call, or a message box.
    ListingOutcome SaveListingTo(const ListingRequest& request) { return menu_->SaveListingTo(request); }
    // Who hears how a save ended, instead of a message box (the command line).
    void OnListingDone(std::function<void(const ListingOutcome&)> done) { menu_->OnListingDone(std::move(done)); }

    // A file transfer with its choices made (by the menu's dialogs, or a
    // test): false, with why, when it cannot start; the progress window
    // shows it, and its result goes to the trace and the caption.
    bool StartTransfer(const TransferRequest& request, std::string* why = nullptr) {
        return transfers_->Start(request, why);
    }
    // The transfer running or last run; null before the first.
    const FileTransfer* Transfer() const { return transfers_->Transfer(); }
    TransferWindow* TransferProgressWindow() { return transfers_->Window(); }

    // A zoom choice (1..3, or kZoomFit) for this run; ChooseZoom also saves it.
    void SetZoom(int choice) { zoom_->SetZoom(choice); }
    void ChooseZoom(int choice);
    // Screen pixels per layer pixel as the window shows them now.
    int Zoom() const { return zoom_->Scale(); }
    int ZoomChoice() const { return zoom_->Choice(); }
    // The start's zoom (the command line's, else the saved one): one too
    // large for the screen becomes the largest that fits, said on standard
    // error, and is checked again once the window manager's frame is known.
    void StartZoom(std::optional<int> asked) { zoom_->Start(asked); }
    // The largest fixed zoom whose window, frame and all, fits the
    // available area of the window's screen; larger ones are greyed.
    int LargestZoom() const { return zoom_->LargestZoom(); }
    // Alt+H and "scrollback": the history and the screen, to read and copy.
    // rows: scrolled by that many (up when negative) once open, for Shift+wheel and Shift+Page Up.
    void OpenScrollback(int rows = 0);

    // The receive loop's ticks, so a test can tick the window by hand.
    void Timer1Timer() { loop_->Timer1Timer(); }  // the 15 ms tick: status line, trace status, polling, break
    void Timer2Timer() { loop_->Timer2Timer(); }  // the receive pump tick
    const ReceiveLoop& Loop() const { return *loop_; }

    // Whether ConnectTo's port is still being connected (a network port):
    // StartSettled follows once it is online or has failed.
    bool StartPending() const { return startPending_; }

signals:
    // The window has closed: the port and the log are closed.
    void Closed();
    // A network port's connect begun by ConnectTo has ended, either way.
    void StartSettled();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    // Tab is a character for the remote side, never a move of the focus.
    bool focusNextPrevChild(bool) override { return false; }
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void FormCreate();  // builds the window, the terminal and its timers
    void FormClose();   // closes the port and the log as the window goes
    // FormCreate's steps: the saved settings over the terminal, the menu's
    // handlers, the layer views and the text views over them.
    void ReadSettings();
    MenuHandlers Handlers();
    void MakeLayerViews();
    // The window's share of a Timer1 tick: the listing save, the hint, a
    // start that has settled.
    void Tick();
    void OnKey(const QKeyEvent& e);
    // A held-back key release has waited long enough to be the last one.
    void SettleKeys();
    // What the window does after the keyboard acted.
    void AfterKeys(const KeyOutcome& outcome);
    void Item1Click();                   // "CONNECT" / "DISCONNECT"
    void Item7Click(ClearCommand what);  // "clear": graphics, text or the ring
    void Item8Click();                   // "select and copy"
    void CloseSelectView();
    void CloseScrollback();
    bool ViewOpen() const;
    // A window position as text-layer pixels, and whether it is on the cursor block.
    QPointF LayerPoint(const QPointF& windowPos) const;
    bool OnCursor(const QPointF& windowPos) const;
    void PopupMenu1Popup();  // the context menu's entries, set just before it opens
    // After a font change: the window, the layers and the cursor follow.
    void CellsChanged();
    void PlaceCursor();
    // The status row and the cursor block as the last Timer1 tick left them.
    void ShowStatus();
    void RefreshLayers();
    // Paints what the pump did, the cursor block with it.
    void PaintReceived(bool withStatus);

    TraceLineList traceList_;
    WindowSeams seams_;
    bool startPending_ = false;  // ConnectTo's network connect has not ended yet
    std::unique_ptr<Terminal> term_;
    std::unique_ptr<QtConnectAsker> asker_;
    std::unique_ptr<ConnectCommand> connect_;
    // The port's received bytes to the paste's echo watch; goes before the terminal.
    std::unique_ptr<PasteEchoTap> pasteTap_;
    // After the terminal: destroyed first, so its thread is joined while the
    // terminal still stands.
    std::unique_ptr<PortWatch> watch_;
    // After the watch and the terminal, destroyed before them: its timers
    // and notifier use both.
    std::unique_ptr<ReceiveLoop> loop_;
    // After the loop, destroyed first: its helper is ended by its pid.
    std::unique_ptr<TransferRunner> transfers_;
    std::unique_ptr<MenuActions> menu_;  // the menu's entries and the command line's commands

    std::unique_ptr<StatusLabels> status_;
    TForm2* Form2 = nullptr;
    std::unique_ptr<HexView> hexView_;  // made at its first showing
    TextLayerView* Image1 = nullptr;
    GfxLayerView* Image2 = nullptr;
    CursorBlock* Cursor = nullptr;
    SelectView* Memo1 = nullptr;
    ScrollbackView* Scrollback = nullptr;
    int shiftWheelRest_ = 0;            // a Shift wheel's turn short of a notch
    std::unique_ptr<ZoomLayout> zoom_;  // the zoom, the window's size and the views' places
    // What to do first, over the screen until the first connection, byte or key.
    FirstWindowHint* hint_ = nullptr;
    std::unique_ptr<PopupMenu> PopupMenu1;  // the context menu and its entries
    KeyboardInput keyboard_;
    QTimer keySettle_;  // single shot, while a key release is held back
    bool closed_ = false;
};

}  // namespace vex

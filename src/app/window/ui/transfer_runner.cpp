/*
 * Runs one file transfer at a time. Choose turns the dialogs' answers into a request for Start,
 * which creates the FileTransfer, shows the progress window and makes the first call to Pump. From
 * then on the tick and the socket notifiers call Pump, which moves bytes and has Watch re-aim the
 * notifiers after each round. The round in which the transfer ends stops the watching, records the
 * result for CaptionNote and calls ended_.
 */
#include "app/window/ui/transfer_runner.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QWidget>
#include <algorithm>

#include "app/window/ui/receive_loop.h"
#include "app/window/ui/transfer_window.h"
#include "model/terminal.h"
#include "serial/port_polling.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

// The caption's word for a transfer under way: "ZMODEM send: fw.bin 45%".
std::string TransferCaption(const FileTransfer& x) {
    const TransferRequest& r = x.Request();
    const TransferProgress p = x.Progress();
    std::string s =
        std::string(ProtocolName(r.protocol)) + (r.direction == TransferDirection::Send ? " send" : " receive");
    if (!p.file.empty()) s += ": " + p.file;
    // Whole per cent, rounded down and held to 100: 512 of 2048 bytes gives 25%. A total of 0
    // leaves the figure out.
    if (p.total) s += " " + std::to_string(std::min<uint64_t>(100, p.done * 100 / p.total)) + "%";
    return s;
}

// The progress window refreshes this often; the transfer is pumped more.
constexpr uint32_t kTransferShowMs = 100;
constexpr int kTransferTickMs = 10;
// The result stays in the caption this long.
constexpr uint32_t kTransferResultMs = 10000;

// The dialogs preselect entry 0. The spelling must match ProtocolFromName, which compares these
// same texts.
const QStringList kSendProtocols = {QStringLiteral("ZMODEM"), QStringLiteral("YMODEM"), QStringLiteral("XMODEM-1K"),
                                    QStringLiteral("XMODEM")};

// A name not matched here counts as ZMODEM, so an entry added to kSendProtocols needs its own line
// too.
TransferProtocol ProtocolFromName(const QString& name) {
    if (name == QStringLiteral("YMODEM")) return TransferProtocol::Ymodem;
    if (name == QStringLiteral("XMODEM-1K")) return TransferProtocol::Xmodem1k;
    if (name == QStringLiteral("XMODEM")) return TransferProtocol::Xmodem;
    return TransferProtocol::Zmodem;
}

}  // namespace

TransferRunner::TransferRunner(Terminal& t, ReceiveLoop& loop, QWidget* parent, std::function<void()> ended)
    : t_(t), loop_(loop), parent_(parent), ended_(std::move(ended)) {
    tick_.setInterval(kTransferTickMs);
    connect(&tick_, &QTimer::timeout, this, &TransferRunner::Pump);
}

TransferRunner::~TransferRunner() { Stop(); }

// The notifiers go before the transfer whose descriptors they watch. ended_ is not called, and
// with transfer_ null CaptionNote returns nothing, whatever status_ still holds.
void TransferRunner::Stop() {
    StopWatching();
    transfer_.reset();
}

std::string TransferRunner::CaptionNote(uint32_t now) const {
    if (!transfer_ || status_.empty()) return {};
    // The unsigned difference is huge before the deadline and small just after it, even when the
    // tick count wraps. With statusUntil_ at 5000, now at 4000 gives 4294966296, so the result
    // shows; now at 5000 gives 0 and it is gone.
    if (transfer_->Active() || now - statusUntil_ > 0x80000000u) return status_;
    return {};
}

void TransferRunner::Choose(TransferChoice choice) {
    // folder_ is changed only once the questions are answered, so a cancelled dialog leaves the
    // remembered folder as it was.
    const QString folder = folder_.isEmpty() ? QDir::homePath() : folder_;
    TransferRequest request;
    bool ok = false;
    if (choice == TransferChoice::SendRaw) {
        const QString path = QFileDialog::getOpenFileName(parent_, QStringLiteral("send file as it is"), folder);
        if (path.isEmpty()) return;
        folder_ = QFileInfo(path).absolutePath();
        request = {TransferDirection::Send, TransferProtocol::Raw, {path.toStdString()}, false};
    } else if (choice == TransferChoice::Send) {
        const QStringList paths = QFileDialog::getOpenFileNames(parent_, QStringLiteral("send file"), folder);
        if (paths.isEmpty()) return;
        // The list is not editable, so the answer is one of kSendProtocols; ok alone tells a
        // cancel from a choice.
        const QString protocol = QInputDialog::getItem(parent_, QStringLiteral("send file"),
                                                       QStringLiteral("protocol:"), kSendProtocols, 0, false, &ok);
        if (!ok) return;
        folder_ = QFileInfo(paths.first()).absolutePath();
        request = {TransferDirection::Send, ProtocolFromName(protocol), {}, false};
        for (const QString& p : paths) request.paths.push_back(p.toStdString());
    } else {
        const QString protocol = QInputDialog::getItem(parent_, QStringLiteral("receive file"),
                                                       QStringLiteral("protocol:"), kSendProtocols, 0, false, &ok);
        if (!ok) return;
        request = {TransferDirection::Receive, ProtocolFromName(protocol), {}, false};
        if (TakesBatch(request.protocol)) {
            // The far end names the files; they land in this folder.
            const QString dir =
                QFileDialog::getExistingDirectory(parent_, QStringLiteral("receive into folder"), folder);
            if (dir.isEmpty()) return;
            folder_ = dir;
            request.paths = {dir.toStdString()};
        } else {
            // XMODEM sends no name: the user gives it, and the dialog asks
            // before a file of that name is replaced.
            const QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("receive as"), folder);
            if (path.isEmpty()) return;
            folder_ = QFileInfo(path).absolutePath();
            request.paths = {path.toStdString()};
            // The save dialog has already asked about replacing the file, so an existing file here
            // means the user agreed. A new name keeps overwrite false.
            request.overwrite = QFileInfo::exists(path);
        }
    }
    std::string why;
    if (!Start(request, &why)) t_.io.messages->Show(why);
}

bool TransferRunner::Start(const TransferRequest& request, std::string* why) {
    // Checked before transfer_ is replaced, since the assignment below would destroy the running
    // transfer. One that has ended may be replaced.
    if (transfer_ && transfer_->Active()) {
        if (why) *why = "a transfer is already running";
        return false;
    }
    transfer_ = std::make_unique<FileTransfer>(t_);
    if (!transfer_->Start(request, why)) return false;
    // The window is made for the first transfer and reused by later ones; Begin clears what the
    // last one left.
    if (!window_) {
        window_ = new TransferWindow(parent_);
        window_->onCancel = [this] {
            // Stop may have emptied transfer_ while the window stayed open. Pump is called
            // straight away so that the cancel takes effect without waiting for a tick, and it
            // returns at once when there is no transfer.
            if (transfer_) transfer_->Cancel();
            Pump();
        };
    }
    window_->Begin(std::string(ProtocolName(request.protocol)) +
                   (request.direction == TransferDirection::Send ? " send" : " receive"));
    window_->show();
    window_->raise();
    status_ = TransferCaption(*transfer_);
    Watch();
    if (!tick_.isActive()) tick_.start();
    Pump();
    return true;
}

// Called by the tick, by each notifier and directly by Start and the cancel handler, so it must
// cope with having nothing to do. wasActive is taken before the pumping, so the end is reported
// only by the round that goes from active to ended.
void TransferRunner::Pump() {
    if (!transfer_) return;
    Terminal& t = t_;
    const bool wasActive = transfer_->Active();
    // The port's bytes go to the helper through the divert (or, for a raw
    // send, to the ring, which the pump shows).
    PollPort(t);
    DrainPort(t);
    transfer_->Pump();
    // Drained a second time because the transfer's pump may have queued bytes for the port.
    DrainPort(t);
    loop_.WakePump();
    if (transfer_->Active()) {
        Watch();
        // Pump can run far more often than the display needs, so the window and caption are held
        // to one refresh per 100 ms; the unsigned difference survives a wrap of the tick count.
        if (t.Now() - shownAt_ >= kTransferShowMs) {
            shownAt_ = t.Now();
            window_->ShowProgress(transfer_->Progress());
            status_ = TransferCaption(*transfer_);
            loop_.StatusChanged();
        }
        return;
    }
    StopWatching();
    if (!wasActive) return;
    // The last figures are shown without the 100 ms limit, and before Finish, which overwrites the
    // time left and, on success, fills the bar.
    window_->ShowProgress(transfer_->Progress());
    window_->Finish(transfer_->ResultText(), transfer_->Succeeded());
    const TransferRequest& r = transfer_->Request();
    status_ = std::string(ProtocolName(r.protocol)) +
              (r.direction == TransferDirection::Send ? " send: " : " receive: ") + transfer_->ResultText();
    statusUntil_ = t.Now() + kTransferResultMs;
    // A paste held by the transfer goes on; the caption shows the result.
    loop_.WakePaste();
    // Comes last, when status_ and statusUntil_ are set, so that CaptionNote already gives the
    // result to whatever ended_ runs.
    if (ended_) ended_();
}

// Needs a transfer: transfer_ is used without a check. Each notifier is dropped, made or switched
// so that it matches the descriptor and the wish of the moment.
void TransferRunner::Watch() {
    const FileTransfer& x = *transfer_;
    // A notifier whose descriptor the transfer closed goes before the event
    // loop could wait on it.
    auto follow = [this](std::unique_ptr<QSocketNotifier>& n, int fd, QSocketNotifier::Type type, bool wanted) {
        if (n && (fd < 0 || n->socket() != fd)) n.reset();
        if (!n && fd >= 0) {
            n = std::make_unique<QSocketNotifier>(fd, type);
            connect(n.get(), &QSocketNotifier::activated, this, &TransferRunner::Pump);
        }
        // A new notifier starts enabled, so an unwanted one is switched off here before the event
        // loop sees it.
        if (n && n->isEnabled() != wanted) n->setEnabled(wanted);
    };
    // The helper's output is read only while the write queue has room.
    follow(helperOut_, x.HelperOutFd(), QSocketNotifier::Read, TxWaiting(t_) + ShortString::kLimit <= kTxQueueSize);
    follow(helperErr_, x.HelperErrFd(), QSocketNotifier::Read, true);
    // Write notifiers are enabled only while bytes wait: a pipe with room is always writable and
    // would otherwise call Pump without pause.
    follow(helperIn_, x.HelperInFd(), QSocketNotifier::Write, x.WantsHelperIn());
    // Off line the descriptor is -1, which makes follow drop the port's notifier.
    const int port = t_.link.CommState.load() == kOnline ? t_.link.CommHandle.load() : -1;
    follow(portWritable_, port, QSocketNotifier::Write, TxPending(t_));
}

// May be called repeatedly. Start brings the notifiers back through Watch and starts the tick
// again.
void TransferRunner::StopWatching() {
    helperOut_.reset();
    helperErr_.reset();
    helperIn_.reset();
    portWritable_.reset();
    tick_.stop();
}

}  // namespace vex

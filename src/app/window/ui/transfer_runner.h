// A file transfer as the main window runs it: the questions of the menu's
// transfer entries, the FileTransfer pumped on its helper's pipes and the
// port (notifiers that follow what it waits for, and a tick of its own for
// its tail, its kill and its window), the progress window, and what the
// caption says of it. GUI thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/window/ui/popup_menu.h"
#include "session/transfer/file_transfer.h"

class QWidget;

namespace vex {

class ReceiveLoop;
class Terminal;
class TransferWindow;

class TransferRunner : public QObject {
    Q_OBJECT
public:
    // parent: the window the dialogs and the progress window belong to;
    // ended: called when a transfer has ended (its result is in the caption).
    TransferRunner(Terminal& t, ReceiveLoop& loop, QWidget* parent, std::function<void()> ended);
    ~TransferRunner() override;

    // A transfer entry of the menu: files or a folder and a protocol asked,
    // then Start; a refusal is shown in a message box.
    void Choose(TransferChoice choice);
    // A transfer with its choices made: false, with why, when it cannot
    // start; the progress window shows it.
    bool Start(const TransferRequest& request, std::string* why = nullptr);
    // The helper ended and nothing watched any more (the window closes).
    void Stop();

    // The transfer running or last run; null before the first.
    const FileTransfer* Transfer() const { return transfer_.get(); }
    TransferWindow* Window() const { return window_; }
    // What the caption says of it at now: how it goes, and its result for a
    // while after; empty otherwise.
    std::string CaptionNote(uint32_t now) const;

private:
    // The transfer's bytes both ways, its window, and its end.
    void Pump();
    // The notifiers follow what the transfer waits for now.
    void Watch();
    void StopWatching();

    Terminal& t_;
    ReceiveLoop& loop_;
    QWidget* parent_;
    std::function<void()> ended_;
    // Destroyed before the terminal: its helper is ended by its pid.
    std::unique_ptr<FileTransfer> transfer_;
    TransferWindow* window_ = nullptr;
    // The helper's pipes, and the port's room, while a transfer runs.
    std::unique_ptr<QSocketNotifier> helperOut_, helperErr_, helperIn_, portWritable_;
    QTimer tick_;  // the transfer's own tick: its tail, its kill, its window
    uint32_t shownAt_ = 0;
    std::string status_;  // what the caption says of the transfer
    uint32_t statusUntil_ = 0;
    QString folder_;  // where the last file was chosen
};

}  // namespace vex

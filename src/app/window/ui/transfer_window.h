// `TransferWindow`: the progress window of a file transfer (XMODEM, YMODEM,
// ZMODEM or a raw send): the file, bytes done, rate and time left, as lrzsz
// reports them, a bar, and Cancel; at the end the result, and Close.
// Not modal: the terminal window stays usable for reading. GUI thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <string>

#include "session/transfer/file_transfer.h"

namespace vex {

class TransferWindow : public QDialog {
    Q_OBJECT
public:
    explicit TransferWindow(QWidget* parent);

    // A new transfer: its title ("ZMODEM send") and a fresh face.
    void Begin(const std::string& title);
    void ShowProgress(const TransferProgress& p);
    // The result text; Cancel becomes Close.
    void Finish(const std::string& result, bool ok);

    // Cancel pressed (or the window closed) while the transfer runs.
    std::function<void()> onCancel;

    QLabel* FileLabel() { return file_; }
    QLabel* BytesLabel() { return bytes_; }
    QLabel* RateLabel() { return rate_; }
    QLabel* LeftLabel() { return left_; }
    QLabel* ResultLabel() { return result_; }
    QPushButton* CancelButton() { return cancel_; }

protected:
    void reject() override;

private:
    QLabel* file_;
    QLabel* bytes_;
    QLabel* rate_;
    QLabel* left_;
    QLabel* result_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool running_ = false;
};

}  // namespace vex

/*
 * Shows one transfer from Begin through ShowProgress to Finish, and can then be used again from
 * Begin. running_ is set by Begin and cleared by Finish, and it decides whether the single button,
 * and closing the window, cancels the transfer or hides the dialog.
 */
#include "app/window/ui/transfer_window.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace vex {

namespace {

QString Count(uint64_t n) { return QString::fromStdString(GroupedCount(n)); }

// Negative seconds mean unknown and show as a dash. Minutes are not split into hours: 125 gives
// 2:05 and 3725 gives 62:05.
QString TimeLeft(int64_t s) {
    if (s < 0) return QStringLiteral("-");
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TransferWindow::TransferWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TransferWindow"));
    setModal(false);
    auto* form = new QFormLayout;
    file_ = new QLabel;
    bytes_ = new QLabel;
    rate_ = new QLabel;
    left_ = new QLabel;
    form->addRow(QStringLiteral("File:"), file_);
    form->addRow(QStringLiteral("Bytes done:"), bytes_);
    form->addRow(QStringLiteral("Rate:"), rate_);
    form->addRow(QStringLiteral("Time left:"), left_);
    bar_ = new QProgressBar;
    // The bar counts in thousandths, finer than whole per cent.
    bar_->setRange(0, 1000);
    result_ = new QLabel;
    result_->setWordWrap(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(bar_);
    box->addWidget(result_);
    box->addWidget(cancel_, 0, Qt::AlignRight);
    setMinimumWidth(420);
}

void TransferWindow::Begin(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
    running_ = true;
    file_->clear();
    bytes_->setText(QStringLiteral("0"));
    rate_->setText(QStringLiteral("-"));
    left_->setText(QStringLiteral("-"));
    result_->clear();
    bar_->setValue(0);
    cancel_->setText(QStringLiteral("Cancel"));
}

void TransferWindow::ShowProgress(const TransferProgress& p) {
    file_->setText(QString::fromStdString(p.file));
    // A total of 0 means the size is not known: the count stands alone and the bar stays where it
    // was.
    bytes_->setText(p.total ? QStringLiteral("%1 of %2").arg(Count(p.done), Count(p.total)) : Count(p.done));
    rate_->setText(QStringLiteral("%1 bytes/s").arg(Count(p.bytesPerSecond)));
    left_->setText(TimeLeft(p.secondsLeft));
    // Rounded down and held to the bar's end: 512 of 2048 bytes sets 250.
    if (p.total) bar_->setValue(static_cast<int>(std::min<uint64_t>(1000, p.done * 1000 / p.total)));
}

void TransferWindow::Finish(const std::string& result, bool ok) {
    running_ = false;
    result_->setText(QString::fromStdString(result));
    // A failed transfer leaves the bar at the point it reached, and its time left becomes a dash
    // instead of 0:00.
    if (ok) bar_->setValue(1000);
    left_->setText(TimeLeft(ok ? 0 : -1));
    cancel_->setText(QStringLiteral("Close"));
}

// The button, Escape and the window's close button all end up here. While a transfer runs, only
// onCancel is called; the dialog closes once Finish has cleared running_.
void TransferWindow::reject() {
    if (running_ && onCancel) {
        onCancel();
        return;  // stays open for the result
    }
    QDialog::reject();
}

}  // namespace vex

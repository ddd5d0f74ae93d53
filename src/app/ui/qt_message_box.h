// The message box of the window program: one OK button, the text with its
// line breaks. Shown window-modal without a loop of its own, so the window's
// timers (the receive pump, the status line) run on while it is up; a new
// text goes into the box that is up instead of a second box. GUI thread.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "seams/message_box.h"

namespace vex {

class QtMessageBox final : public MessageBox {
public:
    explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
    ~QtMessageBox() override { delete box_.data(); }
    QtMessageBox(const QtMessageBox&) = delete;
    QtMessageBox& operator=(const QtMessageBox&) = delete;

    void Show(const std::string& text) override { Put(text, false); }
    void ShowPortError(const std::string& text) override { Put(text, true); }
    void WithdrawPortError() override {
        if (box_ && portError_) box_->close();
    }
    // The box that is up, if any.
    QMessageBox* Box() const { return box_.data(); }

private:
    void Put(const std::string& text, bool portError) {
        QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        portError_ = portError;
        if (!box_) {
            box_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Vexlume"), shown, QMessageBox::Ok, parent_);
            box_->setAttribute(Qt::WA_DeleteOnClose);
            box_->open();
            return;
        }
        box_->setText(shown);
        box_->raise();
    }

    QWidget* parent_;
    QPointer<QMessageBox> box_;
    bool portError_ = false;
};

}  // namespace vex

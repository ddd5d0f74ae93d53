// The message box of the window program: one OK button, the text with its
// line breaks, and under it, where there is advice, the informative text.
// Shown window-modal without a loop of its own, so the window's timers (the
// receive pump, the status line) run on while it is up; a new text goes
// into the box that is up instead of a second box. GUI thread.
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

    void Show(const std::string& text) override { Put(text, {}, false); }
    void ShowDetailed(const std::string& text, const std::string& detail) override { Put(text, detail, false); }
    void ShowPortError(const std::string& text, const std::string& detail) override { Put(text, detail, true); }
    void WithdrawPortError() override {
        if (box_ && portError_) box_->close();
    }
    // The box that is up, if any.
    QMessageBox* Box() const { return box_.data(); }

    // Bytes as Latin-1 with carriage returns as line breaks, as plain text.
    static QString Shown(const std::string& text) {
        QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return shown;
    }

private:
    void Put(const std::string& text, const std::string& detail, bool portError) {
        portError_ = portError;
        if (!box_) {
            box_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Vexlume"), QString(), QMessageBox::Ok,
                                   parent_);
            box_->setAttribute(Qt::WA_DeleteOnClose);
            // A path may hold anything: never read as markup.
            box_->setTextFormat(Qt::PlainText);
        }
        box_->setText(Shown(text));
        box_->setInformativeText(Shown(detail));
        if (box_->isVisible())
            box_->raise();
        else
            box_->open();
    }

    QWidget* parent_;
    QPointer<QMessageBox> box_;
    bool portError_ = false;
};

}  // namespace vex

// The modal message box of the window program: one OK button, the text with
// its line breaks. GUI thread only.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "seams/message_box.h"

namespace vex {

class QtMessageBox final : public MessageBox {
public:
    explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
    void Show(const std::string& text) override {
        QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox::information(parent_, QStringLiteral("Vexlume"), shown, QMessageBox::Ok);
    }
    void ShowDetailed(const std::string& text, const std::string& detail) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Vexlume"), Shown(text), QMessageBox::Ok, parent_);
        // A path may hold anything: never read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(Shown(detail));
        box.exec();
    }
    // Bytes as Latin-1 with carriage returns as line breaks, as plain text.
    static QString Shown(const std::string& text) {
        QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return shown;
    }

private:
    QWidget* parent_;
};

}  // namespace vex

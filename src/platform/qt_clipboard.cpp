/*
 * Passes text between UTF-8 strings and Qt's clipboard; with no clipboard object, reads return an
 * empty string and writes do nothing.
 */
#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vex {

std::string QtClipboard::Text() {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text().toStdString() : std::string();
}

void QtClipboard::SetText(const std::string& utf8) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdString(utf8));
}

std::string QtClipboard::SelectionText() {
    QClipboard* c = QGuiApplication::clipboard();
    // Without selection support the result is empty, not the ordinary clipboard's text.
    return c && c->supportsSelection() ? c->text(QClipboard::Selection).toStdString() : std::string();
}

void QtClipboard::SetSelectionText(const std::string& utf8) {
    QClipboard* c = QGuiApplication::clipboard();
    // Dropped where selections are unsupported, leaving the ordinary clipboard untouched.
    if (c && c->supportsSelection()) c->setText(QString::fromStdString(utf8), QClipboard::Selection);
}

}  // namespace vex

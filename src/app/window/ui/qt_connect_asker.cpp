/*
 * Puts the connect command's questions on screen as modal dialogs. Each is a local object that
 * ends with its call, and the answer goes back through the reference passed in.
 */
#include "app/window/ui/qt_connect_asker.h"

#include <QGuiApplication>
#include <QInputDialog>

#include "app/window/ui/form3.h"

namespace vex {

QtConnectAsker::QtConnectAsker(QWidget* parent, std::function<bool()> shiftDown)
    : parent_(parent), shiftDown_(std::move(shiftDown)) {}

bool QtConnectAsker::ShiftHeldNow() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

// The text passed in is offered for editing; on cancel it stays unchanged and false is returned.
bool QtConnectAsker::QueryText(std::string& text) {
    QInputDialog query(parent_);
    query.setWindowTitle(QStringLiteral("CONNECT"));
    query.setLabelText(QStringLiteral("enter <port>:<baud>"));
    query.setInputMode(QInputDialog::TextInput);
    query.setTextValue(QString::fromStdString(text));
    if (query.exec() != QDialog::Accepted) return false;
    text = query.textValue().toStdString();
    return true;
}

bool QtConnectAsker::ShowPortDialog(PortOffer& offer) {
    TForm3 Form3(parent_);
    return Form3.Run(offer);
}

}  // namespace vex

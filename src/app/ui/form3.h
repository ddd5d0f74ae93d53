// The connect dialog: a list of serial ports, a list of baud rates with the
// framing and flow control beside it, OK and Cancel. Made once by the connect command's Qt side and shown modally
// each time the command asks; GUI thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "session/port/connect.h"

namespace vex {

class TForm3 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    // Fills the port list and preselects both lists as offered, shows the
    // dialog modally, and on OK leaves the selected entries in offer.
    // The close box counts as Cancel.
    bool Run(PortOffer& offer);

    QFrame* Panel1;
    QComboBox* ComboBox1;  // the serial ports
    QComboBox* ComboBox2;  // the baud rates
    QComboBox* ComboBox3;  // the framings, 8N1 first
    QComboBox* ComboBox4;  // flow control: none, RTS/CTS, XON/XOFF
    QLabel* Label1;        // "Port", beside ComboBox1
    QLabel* Label2;        // "Baud rate", beside ComboBox2
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // Cancel

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The framing and flow lists, beside the baud rates; the dialog grows
    // to the right by their width.
    void AddLineChoices();
    // Enter confirms the dialog as it was preset.
    void FormShow();
};

}  // namespace vex

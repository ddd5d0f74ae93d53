// The connect dialog: a list of serial ports, a list of baud rates with the
// framing and flow control beside it, the saved profiles with "save as
// profile…", OK and Cancel. Made once by the connect command's Qt side and shown modally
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
    QComboBox* ComboBox5;  // the profiles, "(none)" first
    QLabel* Label3;        // "Profile", beside ComboBox5
    QPushButton* Button3;  // "save as profile…": the lists' choice (or the profile's) under a name

    // Saves text as the profile name through the offer's saver, then lists
    // and selects it; false (and a message) when the saver refuses. Public so
    // a test can save without the name's question.
    bool SaveProfileNamed(const std::string& name, const std::string& text);
    // What OK would connect to now.
    std::string CurrentText() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The framing and flow lists, beside the baud rates; the dialog grows
    // to the right by their width.
    void AddLineChoices();
    // The profile row: the list and "save as profile…".
    void AddProfiles();
    void FillProfiles();
    // The lists set from profile index's connection text.
    void ShowProfile(int index);
    void SaveAsProfile();
    // Enter confirms the dialog as it was preset.
    void FormShow();

    PortOffer* offer_ = nullptr;  // while Run shows the dialog
};

}  // namespace vex

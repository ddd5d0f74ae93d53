// `ListingDialog`: "save listing…" asks for the board's list command, the
// file and its line ends in one window. OK is refused, with the reason
// under the fields, while the command cannot be sent or no file is named;
// a file that exists is asked about before the dialog closes. GUI thread.
#pragma once

#include <QDialog>
#include <QString>

#include "session/setup/settings.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vex {

class ListingDialog : public QDialog {
    Q_OBJECT
public:
    // folder: where the file dialog behind "…" starts.
    ListingDialog(const ListingSettings& settings, const QString& path, const QString& folder,
                  QWidget* parent = nullptr);

    ListingSettings Settings() const;
    QString Path() const;
    // The user agreed to replace the file that exists.
    bool Overwrite() const { return overwrite_; }

    void accept() override;

private:
    void Browse();

    QLineEdit* command_ = nullptr;
    QLineEdit* path_ = nullptr;
    QComboBox* lineEnds_ = nullptr;
    QLabel* problem_ = nullptr;
    QString folder_;
    bool overwrite_ = false;
};

}  // namespace vex

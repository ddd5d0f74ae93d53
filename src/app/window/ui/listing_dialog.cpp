/*
 * Builds the form for saving a listing and checks it when OK is pressed. The caller reads
 * Settings(), Path() and Overwrite() after the dialog was accepted. OK runs the overridden accept,
 * which reaches QDialog::accept only when the command and the file pass and a file that exists may
 * be replaced; each other way out leaves the dialog open with its fields as typed. Nothing is
 * written to disk or to the settings here.
 */
#include "app/window/ui/listing_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "texttools/listing_capture.h"

namespace vex {

ListingDialog::ListingDialog(const ListingSettings& settings, const QString& path, const QString& folder,
                             QWidget* parent)
    : QDialog(parent), folder_(folder) {
    setWindowTitle(QStringLiteral("save listing"));
    setObjectName(QStringLiteral("ListingDialog"));
    command_ = new QLineEdit(QString::fromStdString(settings.command), this);
    command_->setObjectName(QStringLiteral("ListCommand"));
    command_->setMaxLength(static_cast<int>(kMaxListCommandBytes));
    command_->setToolTip(QStringLiteral("what the board lists its program with"));
    path_ = new QLineEdit(path, this);
    path_->setObjectName(QStringLiteral("ListingFile"));
    path_->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("\u2026"), this);
    browse->setObjectName(QStringLiteral("ListingBrowse"));
    connect(browse, &QPushButton::clicked, this, &ListingDialog::Browse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(path_);
    fileRow->addWidget(browse);
    lineEnds_ = new QComboBox(this);
    lineEnds_->setObjectName(QStringLiteral("ListingLineEnds"));
    lineEnds_->addItems({QStringLiteral("LF"), QStringLiteral("CR LF")});
    // Index 1 means CR LF both here and in Settings(), so the order of the two items must stay.
    lineEnds_->setCurrentIndex(settings.crLf ? 1 : 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("list command"), command_);
    form->addRow(QStringLiteral("file"), fileRow);
    form->addRow(QStringLiteral("line ends"), lineEnds_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("ListingProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    // Takes no room in the window until accept has a reason to show.
    problem_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ListingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ListingDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

ListingSettings ListingDialog::Settings() const {
    return ListingSettings{.command = command_->text().toStdString(), .crLf = lineEnds_->currentIndex() == 1};
}

QString ListingDialog::Path() const { return path_->text(); }

void ListingDialog::Browse() {
    // A path already in the field is the starting point; folder_ serves only while the field is
    // empty.
    const QString start = path_->text().isEmpty() ? folder_ : path_->text();
    // The replace question comes once, from OK.
    const QString chosen = QFileDialog::getSaveFileName(
        this, QString(), start, QStringLiteral("Basic Files (*.bas *.BAS);;Text Files (*.txt *.TXT);;All Files (*)"),
        nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled file dialog gives an empty string, and the field keeps what it had.
    if (!chosen.isEmpty()) path_->setText(chosen);
}

void ListingDialog::accept() {
    // The command is checked first, so with both fields wrong its reason is the one shown. The
    // file is looked at only when there is no reason yet.
    std::string problem = ListCommandProblem(command_->text().toStdString());
    if (problem.empty() && path_->text().isEmpty()) problem = "no file is named";
    if (!problem.empty()) {
        problem_->setText(QString::fromStdString(problem));
        problem_->show();
        return;
    }
    // Cleared on each OK, so that a yes holds only for the file named at that moment.
    overwrite_ = false;
    const QFileInfo file(path_->text());
    // A folder is not asked about: the dialog closes with overwrite_ false, and the caller gets
    // the path as it is.
    if (file.exists() && !file.isDir()) {
        const auto answer = QMessageBox::question(this, QStringLiteral("save listing"),
                                                  path_->text() + QStringLiteral(" exists. Replace it?"));
        // Any answer but yes goes back to the form, where another name can be typed.
        if (answer != QMessageBox::Yes) return;
        overwrite_ = true;
    }
    QDialog::accept();
}

}  // namespace vex

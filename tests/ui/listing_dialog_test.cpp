// "save listing…": the dialog refuses what cannot be sent or saved, and asks
// before a file that exists is replaced.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/window/ui/listing_dialog.h"
#include "modal_script.h"
#include "temp_tree.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct DialogRig {
    explicit DialogRig(const QString& path) : dialog(ListingSettings{}, path, QString()) {
        // The fields are reached by their object names. findChild gives null when no child has the
        // name, so the first test checks both pointers before using them.
        command = dialog.findChild<QLineEdit*>(QStringLiteral("ListCommand"));
        problem = dialog.findChild<QLabel*>(QStringLiteral("ListingProblem"));
    }
    WidgetApp app;  // before the dialog
    ListingDialog dialog;
    QLineEdit* command = nullptr;
    QLabel* problem = nullptr;
};

TEST(ListingDialog, RefusesACommandThatCannotBeSentAndNoFile) {
    DialogRig r{QString()};
    ASSERT_TRUE(r.command && r.problem);
    EXPECT_EQ(r.command->text(), QStringLiteral("LIST"));
    r.dialog.accept();
    EXPECT_EQ(r.problem->text(), QStringLiteral("no file is named"));
    // A dialog's result starts out as Rejected, so this shows that accept() did not go through.
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    r.command->setText(QString());
    r.dialog.accept();
    // The file is still unnamed at this point, so the command is checked before the file.
    EXPECT_EQ(r.problem->text(), QStringLiteral("the list command is empty"));
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
}

// No keeps the dialog open with nothing decided; Yes closes it with leave to replace.
TEST(ListingDialog, AsksBeforeReplacingAFile) {
    TempTree dir;
    dir.File("prog.bas", "10 OLD\n");
    DialogRig r(QString::fromStdString(dir.Path("prog.bas")));
    // Chosen before the first attempt, the line ending has to survive the No and show up as crLf
    // at the end.
    r.dialog.findChild<QComboBox*>(QStringLiteral("ListingLineEnds"))->setCurrentIndex(1);
    ModalScript script;
    QString asked;
    // The step is queued before accept(), because the question runs its own event loop inside that
    // call and the script answers from there. The text is copied out while the box still exists.
    script.Then<QMessageBox>([&asked](QMessageBox* box) {
        asked = box->text();
        box->button(QMessageBox::No)->click();
    });
    r.dialog.accept();
    EXPECT_EQ(asked, QString::fromStdString(dir.Path("prog.bas")) + QStringLiteral(" exists. Replace it?"));
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(r.dialog.Overwrite());
    script.Then<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    r.dialog.accept();
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(r.dialog.Overwrite());
    EXPECT_TRUE(r.dialog.Settings().crLf);
    EXPECT_EQ(r.dialog.Settings().command, "LIST");
    // The script had to reject no window of its own accord, so each question was answered by its
    // step.
    EXPECT_EQ(script.unexpected, 0);
}

}  // namespace
}  // namespace vex::test

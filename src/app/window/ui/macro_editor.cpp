/*
 * Edits the macro texts of one settings store in a column of fields. The texts are read once when
 * the dialog is made and kept in before_; Save hands them over together with the fields' present
 * texts. The dialog closes as accepted only after a save that was neither refused nor failed in
 * writing.
 */
#include "app/window/ui/macro_editor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "session/setup/profiles.h"

namespace vex {

MacroEditor::MacroEditor(SettingsStore& store, QWidget* parent) : QDialog(parent), store_(store) {
    // Whose macros they are: a profile's, or the main settings'.
    const auto* profile = dynamic_cast<const ProfileSettings*>(&store);
    // The cast gives null for a store that is not a profile's, which picks the plain title.
    setWindowTitle(profile ? QStringLiteral("KEY MACROS of @%1").arg(QString::fromStdString(profile->Name()))
                           : QStringLiteral("KEY MACROS"));
    setObjectName(QStringLiteral("MacroEditor"));
    before_ = ReadMacroTexts(store_);
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("Alt with a key of the number row sends its text, paced as a paste.\n"
                                           "\\r CR   \\n LF   \\xNN a byte   \\\\ a backslash   \\p a pause of 100 ms"),
                            this);
    layout->addWidget(help);
    auto* form = new QFormLayout;
    for (int n = 1; n <= kMacroCount; ++n) {
        // Macros are numbered from 1 and the arrays from 0, so macro 1 is entry 0; Save turns the
        // number back in the same way.
        auto* edit = new QLineEdit(QString::fromStdString(before_[static_cast<size_t>(n - 1)]), this);
        edit->setObjectName(QStringLiteral("Macro%1").arg(n));
        edit->setMinimumWidth(360);
        edit->setAccessibleName(QString::fromStdString(MacroKeyName(n)));
        form->addRow(QString::fromStdString(MacroKeyName(n)), edit);
        Edits[static_cast<size_t>(n - 1)] = edit;
    }
    layout->addLayout(form);
    Problem = new QLabel(this);
    Problem->setStyleSheet(QStringLiteral("color: #c00000"));
    Problem->setWordWrap(true);
    Problem->hide();
    layout->addWidget(Problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Connected to Save and not to accept, or OK would close the dialog before the texts were
    // checked.
    connect(buttons, &QDialogButtonBox::accepted, this, &MacroEditor::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void MacroEditor::Save() {
    MacroTexts texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = Edits[i]->text().toStdString();
    // Two separate results: the returned refusal is about a text, while this flag turns false when
    // the texts were good but could not be written.
    bool saved = true;
    if (const std::optional<MacroRefusal> refused = SaveMacroTexts(store_, before_, texts, &saved)) {
        Problem->setText(QString::fromStdString(refused->text));
        Problem->show();
        QLineEdit* edit = Edits[static_cast<size_t>(refused->macro - 1)];
        // The position counts from 1 and the cursor from 0: position 5 puts the cursor at 4, just
        // before the fifth character.
        edit->setFocus();
        // The position counts characters as the field does.
        edit->setCursorPosition(static_cast<int>(refused->position) - 1);
        return;
    }
    if (!saved) {
        // The keys read their texts from the file: what it refused is not kept.
        Problem->setText(QStringLiteral("The settings file could not be written: the macros are not saved."));
        Problem->show();
        return;
    }
    accept();
}

}  // namespace vex

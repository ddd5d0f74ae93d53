// "key macros…": the twelve macros of Alt+1..Alt+= in one small dialog,
// one line each, over the settings (a profile's, while one is open). OK
// saves them only when every text is good; a bad one is refused with its
// position, the cursor put there, and the dialog stays open. A thin layer
// over ReadMacroTexts/SaveMacroTexts. GUI thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "session/setup/macro_settings.h"

namespace vex {

class SettingsStore;

class MacroEditor final : public QDialog {
    Q_OBJECT
public:
    MacroEditor(SettingsStore& store, QWidget* parent = nullptr);

    std::array<QLineEdit*, kMacroCount> Edits{};
    QLabel* Problem = nullptr;  // the refusal of the last OK, in red; hidden while none

    // OK: saves and closes when every text is good; otherwise says why
    // and stays. Public so a test can press it without a loop.
    void Save();

private:
    SettingsStore& store_;
    MacroTexts before_;
};

}  // namespace vex

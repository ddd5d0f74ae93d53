/*
 * Reads and saves the key macros, item n - 1 of the array holding macro n. A save runs in two
 * passes, parsing every text before the first write, so a bad last macro leaves the store
 * untouched.
 */
#include "session/setup/macro_settings.h"

#include "seams/settings_store.h"

namespace vex {

MacroTexts ReadMacroTexts(SettingsStore& store) {
    MacroTexts texts;
    for (int n = 1; n <= kMacroCount; ++n)
        texts[static_cast<size_t>(n - 1)] = store.ReadString(MacroSettingName(n)).value_or("");
    return texts;
}

std::optional<MacroRefusal> SaveMacroTexts(SettingsStore& store, const MacroTexts& before, const MacroTexts& texts,
                                           bool* saved) {
    for (int n = 1; n <= kMacroCount; ++n) {
        const std::string& text = texts[static_cast<size_t>(n - 1)];
        const MacroParse p = ParseMacroText(text);
        if (p.problem) return MacroRefusal{n, p.problem->position, MacroKeyName(n) + ": " + MacroTextProblem(text)};
    }
    bool ok = true;
    for (int n = 1; n <= kMacroCount; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        // The write stands left of &&, so one failed write clears ok without keeping the later
        // macros from being written.
        if (texts[i] != before[i]) ok = store.WriteString(MacroSettingName(n), texts[i]) && ok;
    }
    if (saved) *saved = ok;
    return std::nullopt;
}

}  // namespace vex

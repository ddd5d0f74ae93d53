// The twelve key macros in the settings (a profile's first, through its
// overlay), as the macro editor reads and saves them. GUI thread.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "texttools/macro_text.h"

namespace vex {

class SettingsStore;

using MacroTexts = std::array<std::string, kMacroCount>;

// Macro1..Macro12 as written; empty where none is set.
MacroTexts ReadMacroTexts(SettingsStore& store);

// Why the editor's texts are not saved: the first macro with a bad text.
struct MacroRefusal {
    int macro = 0;        // 1..12
    size_t position = 0;  // 1-based, in its text
    std::string text;     // "Alt+3: at position 5: \q is not an escape (...)"
};

// Every text checked first; only when all are good are the ones that
// changed against before written, so a refusal saves nothing. False in
// saved when a store refused a write.
std::optional<MacroRefusal> SaveMacroTexts(SettingsStore& store, const MacroTexts& before, const MacroTexts& texts,
                                           bool* saved = nullptr);

}  // namespace vex

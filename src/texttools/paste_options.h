// The user's paste overrides, for boards that defeat the echo credit: the
// window (1..255 bytes) and a fixed delay per character and per line in its
// place, in the words the command line, the menu and the settings use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/paste_state.h"

namespace vex {

class SettingsStore;

constexpr int32_t kPasteWindowMin = 1;
constexpr int32_t kPasteWindowMax = 255;
constexpr int32_t kPasteDelayMaxMs = 60000;

// "16": a window; empty for anything but a whole number in range.
std::optional<int32_t> ParsePasteWindow(std::string_view text);
// "CHAR_MS[,LINE_MS]" (LINE_MS 0 when left out), or "off" for the echo
// credit again: the options with the delays set; empty when malformed.
std::optional<PasteOptions> ParsePasteDelay(std::string_view text, PasteOptions base);
// The delays as ParsePasteDelay reads them: "5,250" or "off".
std::string PasteDelayText(const PasteOptions& o);

// Where "from text file" opens: the folder last used, else the working
// folder, else the home folder; the first of them that is a folder (empty
// when none is).
std::string PasteStartFolder(const std::string& lastUsed, const std::string& working, const std::string& home);

// The settings "PasteWindow", "PasteCharDelay" and "PasteLineDelay"; a
// value out of range is left as it was.
void ReadPasteOptions(SettingsStore& s, PasteOptions& o);
void SavePasteOptions(SettingsStore& s, const PasteOptions& o);

}  // namespace vex

/*
 * Converts the paste overrides between text, stored settings and PasteOptions, and picks the
 * folder a file paste starts in. Both parsers go through one bounded number reader and give an
 * empty optional on malformed text, so a caller's options change only when the whole text was
 * good. A CharDelayMs of -1 means "off" in the parsed, printed and stored forms alike.
 */
#include "texttools/paste_options.h"

#include <sys/stat.h>

#include "seams/settings_store.h"

namespace vex {

namespace {

// A whole number of at most six digits in [lo, hi].
std::optional<int32_t> Number(std::string_view text, int32_t lo, int32_t hi) {
    // Six digits keep n at 999999 or below, so the sum cannot overflow before the range check.
    // Leading zeros count towards the six.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int32_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

}  // namespace

std::optional<int32_t> ParsePasteWindow(std::string_view text) {
    return Number(text, kPasteWindowMin, kPasteWindowMax);
}

std::optional<PasteOptions> ParsePasteDelay(std::string_view text, PasteOptions base) {
    if (text == "off") {
        base.CharDelayMs = -1;
        base.LineDelayMs = 0;
        return base;
    }
    const size_t comma = text.find(',');
    // Without a comma, substr(0, npos) is the whole text: "5" gives 5 and 0, "5,250" gives 5 and
    // 250. "5," is refused, since the part after the comma is empty.
    const auto c = Number(text.substr(0, comma), 0, kPasteDelayMaxMs);
    const auto l = comma == std::string_view::npos ? std::optional<int32_t>(0)
                                                   : Number(text.substr(comma + 1), 0, kPasteDelayMaxMs);
    if (!c || !l) return std::nullopt;
    base.CharDelayMs = *c;
    base.LineDelayMs = *l;
    return base;
}

std::string PasteDelayText(const PasteOptions& o) {
    if (o.CharDelayMs < 0) return "off";
    return std::to_string(o.CharDelayMs) + "," + std::to_string(o.LineDelayMs);
}

std::string PasteStartFolder(const std::string& lastUsed, const std::string& working, const std::string& home) {
    for (const std::string* dir : {&lastUsed, &working, &home}) {
        struct stat st {};
        if (!dir->empty() && ::stat(dir->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return *dir;
    }
    return {};
}

void ReadPasteOptions(SettingsStore& s, PasteOptions& o) {
    if (const auto w = s.ReadInteger("PasteWindow"); w && *w >= kPasteWindowMin && *w <= kPasteWindowMax) o.Window = *w;
    const auto c = s.ReadInteger("PasteCharDelay");
    const auto l = s.ReadInteger("PasteLineDelay");
    // -1 is let through because SavePasteOptions stores "off" that way.
    if (c && *c >= -1 && *c <= kPasteDelayMaxMs) o.CharDelayMs = *c;
    if (l && *l >= 0 && *l <= kPasteDelayMaxMs) o.LineDelayMs = *l;
}

void SavePasteOptions(SettingsStore& s, const PasteOptions& o) {
    s.WriteInteger("PasteWindow", o.Window);
    s.WriteInteger("PasteCharDelay", o.CharDelayMs);
    s.WriteInteger("PasteLineDelay", o.LineDelayMs);
}

}  // namespace vex

#include "session/setup/zoom.h"

#include <algorithm>

#include "seams/settings_store.h"

namespace vex {

std::optional<int> ParseZoom(const std::string& text) {
    if (text == "fit") return kZoomFit;
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + kMaxZoom) return text[0] - '0';
    return std::nullopt;
}

int ZoomFromSettings(SettingsStore& store) {
    const std::optional<int32_t> z = store.ReadInteger(kZoomSetting);
    if (!z || *z < kZoomFit || *z > kMaxZoom) return 1;
    return *z;
}

void SaveZoom(SettingsStore& store, int choice) {
    try {
        store.WriteInteger(kZoomSetting, choice);
    } catch (...) {
    }
}

int FitZoom(int width, int height, int layerWidth, int layerHeight, int statusWidth, int top) {
    if (layerWidth <= 0 || layerHeight <= 0) return 1;
    int z = 1;
    // Scales beyond a few dozen are no picture anyone asks for; the bound
    // keeps the products far from overflow.
    for (int next = 2; next <= 64; ++next) {
        if (std::max(layerWidth * next, statusWidth) > width || top + layerHeight * next > height) break;
        z = next;
    }
    return z;
}

}  // namespace vex

/*
 * Turns a zoom choice into a scale the window can show. A word or a saved integer becomes a
 * choice, FitZoom searches for the largest whole scale a room allows, and the other functions cap
 * or lower a choice to what fits.
 */
#include "session/setup/zoom.h"

#include <algorithm>

#include "seams/settings_store.h"

namespace vex {

std::optional<int> ParseZoom(const std::string& text) {
    if (text == "fit") return kZoomFit;
    // The size test guards text[0]; "0" is refused, since fit is accepted only as a word.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + kMaxZoom) return text[0] - '0';
    return std::nullopt;
}

int ZoomFromSettings(SettingsStore& store) {
    const std::optional<int32_t> z = store.ReadInteger(kZoomSetting);
    if (!z || *z < kZoomFit || *z > kMaxZoom) return 1;
    return *z;
}

// A store that throws is ignored, so the caller carries on with an unsaved choice.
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
        // Only the layer grows with the scale; the status row keeps its size. A 640 x 384 layer
        // with top 16 in 1300 x 800 passes at 2 (1280 wide, 784 high) and stops at 3 (1920 wide).
        if (std::max(layerWidth * next, statusWidth) > width || top + layerHeight * next > height) break;
        z = next;
    }
    return z;
}

int LargestFittingZoom(int roomWidth, int roomHeight, int layerWidth, int layerHeight, int statusWidth, int top) {
    return std::min(kMaxZoom, FitZoom(roomWidth, roomHeight, layerWidth, layerHeight, statusWidth, top));
}

FittedZoom FitZoomChoice(int choice, int largest, int screenWidth, int screenHeight) {
    if (choice == kZoomFit || choice <= largest) return {choice, {}};
    return {largest, "zoom " + std::to_string(choice) + "x does not fit the screen's " + std::to_string(screenWidth) +
                         " x " + std::to_string(screenHeight) + " available with the window's frame; showing " +
                         std::to_string(largest) + "x"};
}

int ScrollbackZoom(int roomWidth, int layerWidth, int barWidth, int zoom) {
    // kZoomFit is 0, so it counts as 1 here.
    int z = std::max(1, zoom);
    while (z > 1 && layerWidth * z + barWidth > roomWidth) --z;
    return z;
}

}  // namespace vex

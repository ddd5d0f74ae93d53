// How large the window shows the screen: a fixed scale of 1, 2 or 3 screen
// pixels per layer pixel, or "fit", the largest whole scale the window's
// room allows. Zoom is only a way of showing: the layers, the cell size and
// everything the remote side can ask about stay as they are. GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vex {

class SettingsStore;

// A zoom choice: 1..3 a fixed scale; kZoomFit the largest that fits.
constexpr int kZoomFit = 0;
constexpr int kMaxZoom = 3;
// The setting that keeps the choice, as an integer (0 for fit).
inline constexpr char kZoomSetting[] = "Zoom";

// "1", "2", "3" or "fit"; empty for anything else.
std::optional<int> ParseZoom(const std::string& text);

// The saved choice; 1 when it is missing or not a choice.
int ZoomFromSettings(SettingsStore& store);
void SaveZoom(SettingsStore& store, int choice);

// The largest whole scale at which a layer of layerWidth x layerHeight,
// below a status row of statusWidth x top, fits in width x height; 1 when
// even that does not fit.
int FitZoom(int width, int height, int layerWidth, int layerHeight, int statusWidth, int top);

// The largest fixed zoom (1..kMaxZoom) whose window fits in the room its
// screen has for the window's inside (the available area less the window
// manager's frame); 1 when none does, as there is nothing smaller to offer.
int LargestFittingZoom(int roomWidth, int roomHeight, int layerWidth, int layerHeight, int statusWidth, int top);

// A zoom choice as this screen can show it: the choice when it fits ("fit"
// always does), else the largest fixed zoom that fits, with a line for
// standard error that names the screen's available size.
struct FittedZoom {
    int choice;        // 1..3, or kZoomFit
    std::string note;  // empty when the choice stands
};
FittedZoom FitZoomChoice(int choice, int largest, int screenWidth, int screenHeight);

// The scale of the scrollback's page with its scroll bar beside it, never
// over its last column: the largest up to zoom at which the page and the
// bar fit in roomWidth; 1 when even that is too wide.
int ScrollbackZoom(int roomWidth, int layerWidth, int barWidth, int zoom);

}  // namespace vex

// The status line of the main window, headless: what the 15 ms tick shows
// in the caption, the task bar title, the eight labels along the top and the
// cursor block. Called from Timer1Timer on the GUI thread; the window copies
// the view onto its widgets, touching only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vex {

class Terminal;

// Captions of the window before the first tick, and the words in them.
inline constexpr const char* kLongTitle = "Tessarine";
inline constexpr const char* kStartTitle = "Vexlume";
inline constexpr const char* kBuildTag = "r1";

// Label backgrounds; Default is the window's own (no fill).
enum class LabelColour : uint8_t { Default, Silver, Aqua, Yellow, Red, Lime };

struct StatusLabel {
    std::string Caption;
    bool Visible = true;
    LabelColour Colour = LabelColour::Default;
    friend bool operator==(const StatusLabel&, const StatusLabel&) = default;
};

// Pixels of the text layer, its top-left corner being 0, 0.
struct LayerRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const LayerRect&, const LayerRect&) = default;
};

// Everything the window shows of the status, as the tick leaves it. It lives
// as long as the window: the caption and the cursor's visibility change only
// on some ticks and keep their value in between. Starts as the window opens.
struct StatusView {
    std::string Caption = kLongTitle;
    std::string Title = kStartTitle;  // the task bar's text
    // Label[0] is Label1 ... Label[7] is Label8.
    std::array<StatusLabel, 8> Label = {{
        {"00  row=01  col=01  key=00", true, LabelColour::Default},
        {"00000", false, LabelColour::Default},
        {"00000", true, LabelColour::Default},
        {"00%", true, LabelColour::Default},
        {"online", false, LabelColour::Lime},
        {"logging", false, LabelColour::Yellow},
        {"[000000]", false, LabelColour::Aqua},
        {"(00,00)", true, LabelColour::Default},
    }};
    bool CursorVisible = true;
    LayerRect CursorCell;  // where the cursor block stands: the text cursor's cell, in layer pixels
    // Label5's ("online") tooltip: the modem lines, and a board that holds
    // us with its flow control; empty offline.
    std::string OnlineTip;
    // The paste's progress, or the last one's summary, for the caption.
    std::string PasteNote;
};

// The status part of the tick, in its order: the blink, the caption and
// title, the eight labels, the cursor's cell. Reads the clock once. Writes
// only the blink bookkeeping and ShownState, and marks the cursor placed.
void UpdateStatusLine(Terminal& t, StatusView& view);

// "007ms", "12.3s" or ">1min" for a time since, in milliseconds.
std::string ElapsedText(uint32_t ms);

}  // namespace vex

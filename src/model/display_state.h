// What the status line and the window last showed, and the default font.
#pragma once

#include <cstdint>
#include <string>

namespace vex {

struct DisplayState {
    bool BlinkPhase = false;           // the blink's half-second phase
    bool BlinkShown = false;           // the phase the status line last showed
    int32_t ShownState = -1;           // the CommState the caption last showed
    int32_t TraceCount = 0;            // trace lines numbered so far
    std::string DefaultFontName;       // the cell font's name ("Terminal" for the built-in one)
    uint8_t DefaultFontCharset = 255;  // and its character set, as the settings keep them
};

}  // namespace vex

// The paste in progress: its text, where it is, and its pacing. Written by
// the paste engine and the file load that feeds it.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_id.h"
#include "base/terminal_types.h"

namespace vex {

struct PasteState {
    std::string PasteText;     // the normalised text being pasted
    int32_t PasteLen = 0;      // its length
    int32_t PastePos = 0;      // 1-based next character; 0 = no paste in progress
    uint8_t LastPasteChar = 0; // the last character sent
    PastePace Pace;            // the line's mode and the piece in flight
    // The file a paste from a file was read from; the log never empties it
    // while that paste runs.
    FileId PasteSource;
    // That file is still being read for a paste; CancelPaste and a new
    // paste clear it, which ends the reading.
    bool PasteLoading = false;
};

}  // namespace vex

// The output log's state; the file itself is behind the log seam.
#pragma once

namespace vex {

struct LogState {
    bool LogActive = false;  // shown bytes go to the log file
    // Inside a receive-pump tick: logged bytes are flushed at its end.
    bool LogBatch = false;
    // `LogTimestamps`: every logged line starts with its local time; off,
    // the log holds exactly the bytes shown.
    bool LogTimestamps = false;
    bool AtLineStart = true;  // the next logged byte starts a line
};

}  // namespace vex

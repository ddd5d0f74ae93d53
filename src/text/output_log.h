// The output log: the raw bytes that reached the screen, in a file, while
// LogActive is set. GUI thread: the log command starts and stops it, the
// window's close and the reset stop it, OutputChar feeds it.
#pragma once

#include <cstdint>
#include <string>

#include "model/log_state.h"
#include "seams/log_sink.h"

namespace vex {

class Terminal;

// The log command once the save dialog has given a path: creates the file
// or empties it (a log never appends) and logs from its first byte. False,
// logging off and no message, when it cannot be opened, and when it is the
// file a running paste came from (which stays whole).
bool StartLog(Terminal& t, const std::string& path);

// The log command while logging, the window's close and the reset: closes
// the file, with everything logged so far in it; LogActive is clear after.
// Does nothing when not logging.
void StopLog(LogState& log, LogSink& sink);

// Writes one byte to the log and flushes it, or within a LogTickBatch
// leaves the flush to its end; a failed write closes the log (the byte is on
// the screen already) with a NOTE line in the trace saying why.
void LogChar(Terminal& t, uint8_t ch);

// Hands what the log has buffered to the file; a failure closes the log, as above.
void FlushLog(Terminal& t);

// The receive pump's tick: the bytes it logs are written together and
// flushed when the tick ends, so the file is complete before the window
// paints what the tick drew, at a fraction of a write per byte.
class LogTickBatch {
public:
    explicit LogTickBatch(Terminal& t);
    ~LogTickBatch();
    LogTickBatch(const LogTickBatch&) = delete;
    LogTickBatch& operator=(const LogTickBatch&) = delete;

private:
    Terminal& t_;
};

}  // namespace vex

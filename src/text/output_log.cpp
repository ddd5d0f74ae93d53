#include "text/output_log.h"

#include "model/terminal.h"

namespace vex {

namespace {

// A failing close changes nothing: the log is off either way.
void CloseQuietly(LogSink& sink) {
    try {
        sink.Close();
    } catch (...) {
    }
}

// A write or flush the file refused: the log stops, and the trace says why
// (the sink says it on standard error), so a full disk is never silent.
void LogFailed(Terminal& t) {
    std::string why;
    try {
        why = t.io.log->WriteError();
    } catch (...) {
    }
    StopLog(t.log, *t.io.log);
    t.io.trace->AddPlainLine("NOTE: logging stopped: the log file cannot be written" + (why.empty() ? "" : ": " + why));
}

}  // namespace

bool StartLog(Terminal& t, const std::string& path) {
    StopLog(t.log, *t.io.log);
    bool opened = false;
    try {
        // The file a running paste was read from is never emptied.
        const FileId keep = t.paste.PastePos != 0 || t.paste.PasteLoading ? t.paste.PasteSource : FileId{};
        opened = t.io.log->Open(path, keep);
    } catch (...) {
    }
    if (!opened) {
        CloseQuietly(*t.io.log);
        return false;
    }
    t.log.LogActive = true;
    t.log.AtLineStart = true;
    return true;
}

void StopLog(LogState& log, LogSink& sink) {
    if (!log.LogActive) return;
    log.LogActive = false;
    CloseQuietly(sink);
}

namespace {

// The stamp before a line's first byte: its local time and a blank, left to
// the flush that writes the byte.
bool WriteStamp(Terminal& t) {
    const std::string_view stamp = t.logStampText.Format(t.io.clock->NowMs());
    for (char c : stamp)
        if (!t.io.log->Write(static_cast<uint8_t>(c))) return false;
    return t.io.log->Write(' ');
}

}  // namespace

void LogChar(Terminal& t, uint8_t ch) {
    if (!t.log.LogActive) return;
    bool written = false;
    try {
        written = true;
        if (t.log.LogTimestamps && t.log.AtLineStart) [[unlikely]]
            written = WriteStamp(t);
        t.log.AtLineStart = ch == 0x0A;
        if (written) written = t.log.LogBatch ? t.io.log->Write(ch) : t.io.log->WriteAndFlush(ch);
    } catch (...) {
        written = false;
    }
    if (!written) LogFailed(t);
}

void FlushLog(Terminal& t) {
    if (!t.log.LogActive) return;
    bool flushed = false;
    try {
        flushed = t.io.log->Flush();
    } catch (...) {
    }
    if (!flushed) LogFailed(t);
}

LogTickBatch::LogTickBatch(Terminal& t) : t_(t) { t_.log.LogBatch = true; }

LogTickBatch::~LogTickBatch() {
    // A plain flag, not a count: batches must not nest, or the inner one's end returns the outer
    // to flushing per byte.
    t_.log.LogBatch = false;
    FlushLog(t_);
}

}  // namespace vex

#include "text/output_log.h"

#include "model/terminal.h"

namespace vex {

namespace {

// A failing close changes nothing: the log is off either way.
void CloseQuietly(Terminal& t) {
    try {
        t.io.log->Close();
    } catch (...) {
    }
}

}  // namespace

bool StartLog(Terminal& t, const std::string& path) {
    StopLog(t);
    bool opened = false;
    try {
        // The file a running paste was read from is never emptied.
        const FileId keep = t.st.Paste.PastePos != 0 || t.st.PasteLoading ? t.st.PasteSource : FileId{};
        opened = t.io.log->Open(path, keep);
    } catch (...) {
    }
    if (!opened) {
        CloseQuietly(t);
        return false;
    }
    t.st.LogActive = true;
    return true;
}

void StopLog(Terminal& t) {
    if (!t.st.LogActive) return;
    t.st.LogActive = false;
    CloseQuietly(t);
}

void LogChar(Terminal& t, uint8_t ch) {
    if (!t.st.LogActive) return;
    bool written = false;
    try {
        written = t.st.LogBatch ? t.io.log->Write(ch) : t.io.log->WriteAndFlush(ch);
    } catch (...) {
    }
    if (!written) StopLog(t);
}

void FlushLog(Terminal& t) {
    if (!t.st.LogActive) return;
    bool flushed = false;
    try {
        flushed = t.io.log->Flush();
    } catch (...) {
    }
    if (!flushed) StopLog(t);
}

LogTickBatch::LogTickBatch(Terminal& t) : t_(t) { t_.st.LogBatch = true; }

LogTickBatch::~LogTickBatch() {
    t_.st.LogBatch = false;
    FlushLog(t_);
}

}  // namespace vex

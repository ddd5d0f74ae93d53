#include "texttools/paste_engine.h"

#include <utility>

#include "base/timings.h"
#include "model/terminal.h"
#include "serial/serial_port.h"
#include "texttools/paste_text.h"

namespace vex {

namespace {

constexpr uint8_t kCr = '\r';

// Ends the paste and gives its memory back: a large file must not stay
// held after a cancel.
void ClearPaste(PasteRecord& p) {
    p.PastePos = 0;
    p.PasteLen = 0;
    std::string().swap(p.PasteText);
}

uint8_t ByteAt(const PasteRecord& p, int32_t pos) { return static_cast<uint8_t>(p.PasteText[pos - 1]); }

void SendOneByte(Terminal& t, int32_t& interval) {
    TerminalState& s = t.st;
    PasteRecord& p = s.Paste;
    const uint8_t b = ByteAt(p, p.PastePos);
    s.LastPasteChar = b;
    ShortString one;
    one.Set(b);
    if (!WritePort(t, one)) return;  // tried again on a later tick
    ++p.PastePos;
    if (b == kCr) interval = kPasteAfterCrIntervalMs;
}

// Up to and including the next CR, at most one short string of it.
void SendLinePiece(Terminal& t) {
    TerminalState& s = t.st;
    PasteRecord& p = s.Paste;
    ShortString piece;
    int32_t pos = p.PastePos;
    while (pos <= p.PasteLen && !piece.Full()) {
        const uint8_t b = ByteAt(p, pos++);
        s.LastPasteChar = b;
        piece.Push(b);
        if (b == kCr) break;
    }
    if (WritePort(t, piece)) p.PastePos = pos;
}

}  // namespace

bool StartPaste(Terminal& t, std::string text) {
    NormalisePaste(text);
    if (text.empty() || text.size() > kMaxPasteBytes) return false;
    PasteRecord& p = t.st.Paste;
    p.PasteText = std::move(text);
    p.PasteLen = static_cast<int32_t>(p.PasteText.size());
    p.PastePos = 1;
    return true;
}

bool PasteFromClipboard(Terminal& t) {
    std::string text;
    try {
        text = ClipboardTextBytes(t.io.clipboard->Text());
    } catch (...) {
        return false;  // an unreadable clipboard gives an empty text
    }
    return StartPaste(t, std::move(text));
}

bool PasteFromSelection(Terminal& t) {
    // A stray middle click must not start a paste that waits offline, nor
    // cut into one that runs.
    if (t.st.CommState.load() != kOnline || t.st.Paste.PastePos != 0) return false;
    std::string text;
    try {
        text = ClipboardTextBytes(t.io.clipboard->SelectionText());
    } catch (...) {
        return false;
    }
    return StartPaste(t, std::move(text));
}

bool PasteFromFile(Terminal& t, const std::string& path) {
    std::optional<std::string> text = LoadTextFile(path);
    return text && StartPaste(t, std::move(*text));
}

void CancelPaste(Terminal& t) { ClearPaste(t.st.Paste); }

int32_t Timer3Timer(Terminal& t, int32_t interval) {
    TerminalState& s = t.st;
    PasteRecord& p = s.Paste;
    if (p.PastePos == 0) return kTimer3IdleIntervalMs;
    if (s.CommState.load() != kOnline) return interval;  // pending: waits at its place
    if (p.PastePos == 1) s.LastEscTick = t.Now();       // every paste starts in character mode
    // Until the driver has taken the last piece, nothing more goes.
    const bool lineFree = TxWaiting(t) == 0;
    if (t.Elapsed(s.LastEscTick) <= kPasteCharModeWindowMs) {
        interval = kPasteCharIntervalMs;
        const bool echoSettling = s.LastPasteChar == kCr && t.Elapsed(s.LastRxTick) < kPasteEchoQuietMs;
        if (lineFree && !echoSettling) SendOneByte(t, interval);
    } else {
        interval = kPasteLineIntervalMs;
        if (lineFree && t.Elapsed(s.LastRxTick) > kPasteLineQuietMs) SendLinePiece(t);
    }
    if (p.PastePos > p.PasteLen) {
        ClearPaste(p);
        s.LastPasteChar = 0;
    }
    return interval;
}

}  // namespace vex

#include "texttools/paste_engine.h"

#include <algorithm>
#include <utility>

#include "base/timings.h"
#include "model/terminal.h"
#include "serial/serial_port.h"
#include "texttools/paste_file_load.h"
#include "texttools/paste_text.h"

namespace vex {

namespace {

constexpr uint8_t kCr = '\r';

// Ends the paste and gives its memory back: a large file must not stay
// held after a cancel. A piece still queued goes on to the driver, but the
// paste no longer waits for it.
void ClearPaste(PasteState& p) {
    p.PastePos = 0;
    p.PasteLen = 0;
    std::string().swap(p.PasteText);
    p.Pace.InFlight = false;
    p.Pace.CharLine = false;
}

uint8_t ByteAt(const PasteState& p, int32_t pos) { return static_cast<uint8_t>(p.PasteText[pos - 1]); }

// The piece in flight, once its fate is known: all taken by the driver, the
// paste moves past it; dropped with a closing port, the paste goes back to
// its first byte that did not leave, so nothing of a line is lost or cut.
void SettlePiece(Terminal& t) {
    PastePace& pace = t.paste.Pace;
    if (!pace.InFlight) return;
    const WatchedWrite fate = WatchedWriteFate(t);
    const int32_t len = pace.PieceTo - pace.PieceFrom;
    if (!fate.dropped && fate.left < static_cast<uint32_t>(len)) return;
    t.paste.PastePos = pace.PieceFrom + std::min<int32_t>(len, static_cast<int32_t>(fate.left));
    pace.InFlight = false;
}

// A piece was handed to the port: it is watched until the driver has it,
// and a line-mode piece after it waits for the board's answer to it.
void PieceSent(Terminal& t, int32_t from, int32_t to) {
    PastePace& pace = t.paste.Pace;
    pace.InFlight = true;
    pace.PieceFrom = from;
    pace.PieceTo = to;
    pace.SentTick = t.Now();
    pace.RxReadsAtSent = t.link.RxReads;
    // A line starts in the mode its predecessor ended in: character mode
    // when the board redrew within the half second before this line end,
    // however long its plain prompt and the echo quiet take afterwards.
    if (ByteAt(t.paste, to - 1) == kCr) pace.CharLine = t.Elapsed(t.escFilter.LastEscTick) <= kPasteCharModeWindowMs;
    SettlePiece(t);
}

void SendOneByte(Terminal& t, int32_t& interval) {
    PasteState& p = t.paste;
    const uint8_t b = ByteAt(p, p.PastePos);
    t.paste.LastPasteChar = b;
    ShortString one;
    one.Set(b);
    if (!WritePortWatched(t, one)) return;  // tried again on a later tick
    // The first byte of a line judged for character mode opens the line's
    // own window: within it, only half a second without an escape sequence
    // turns to whole lines.
    if (t.paste.Pace.CharLine) {
        t.paste.Pace.CharLine = false;
        t.paste.Pace.CharSince = t.Now();
    }
    PieceSent(t, p.PastePos, p.PastePos + 1);
    if (b == kCr) interval = kPasteAfterCrIntervalMs;
}

// Up to and including the next CR, at most one short string of it.
void SendLinePiece(Terminal& t) {
    PasteState& p = t.paste;
    ShortString piece;
    int32_t pos = p.PastePos;
    while (pos <= p.PasteLen && !piece.Full()) {
        const uint8_t b = ByteAt(p, pos++);
        t.paste.LastPasteChar = b;
        piece.Push(b);
        if (b == kCr) break;
    }
    if (WritePortWatched(t, piece)) PieceSent(t, p.PastePos, pos);
}

// Line mode: the board has answered the last piece (any byte since it was
// written) and then kept quiet for a moment; or it has sent nothing at all
// for a second since, so a board without echo still gets one piece a second.
bool BoardReady(Terminal& t) {
    const bool answered = t.link.RxReads != t.paste.Pace.RxReadsAtSent;
    if (answered) return t.Elapsed(t.link.LastRxTick) > kPasteLineQuietMs;
    return t.Elapsed(t.paste.Pace.SentTick) >= kPasteSilentBoardMs;
}

}  // namespace

bool StartPaste(Terminal& t, std::string text) {
    NormalisePaste(text);
    return StartNormalisedPaste(t, std::move(text));
}

bool StartNormalisedPaste(Terminal& t, std::string text) {
    if (text.empty() || text.size() > kMaxPasteBytes) return false;
    ClearPaste(t.paste);
    PasteState& p = t.paste;
    p.PasteText = std::move(text);
    p.PasteLen = static_cast<int32_t>(p.PasteText.size());
    p.PastePos = 1;
    t.paste.PasteLoading = false;  // this paste replaces a file still being read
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
    if (t.link.CommState.load() != kOnline || t.paste.PastePos != 0) return false;
    std::string text;
    try {
        text = ClipboardTextBytes(t.io.clipboard->SelectionText());
    } catch (...) {
        return false;
    }
    return StartPaste(t, std::move(text));
}

bool PasteFromFile(Terminal& t, const std::string& path, std::string* why) {
    std::string reason;
    PasteFileLoad load(t);
    load.Start(path, &reason, SIZE_MAX);
    if (why) *why = reason;
    return reason.empty();
}

void CancelPaste(Terminal& t) {
    ClearPaste(t.paste);
    t.paste.PasteLoading = false;  // a file still being read for a paste is dropped too
}

bool PasteCharMode(const Terminal& t, uint32_t now) {
    return t.paste.Pace.CharLine || now - t.escFilter.LastEscTick <= kPasteCharModeWindowMs ||
           now - t.paste.Pace.CharSince <= kPasteCharModeWindowMs;
}

int32_t Timer3Timer(Terminal& t, int32_t interval) {
    PasteState& p = t.paste;
    if (p.PastePos == 0) return kTimer3IdleIntervalMs;
    SettlePiece(t);
    const bool over = p.PastePos > p.PasteLen && !t.paste.Pace.InFlight;
    if (!over) {
        // Pending, or held while a file transfer owns the line: waits at its place.
        if (t.link.CommState.load() != kOnline || t.link.TransferHold) return interval;
        // Every paste starts in character mode.
        if (p.PastePos == 1 && !t.paste.Pace.InFlight) t.paste.Pace.CharSince = t.Now();
        // Until the driver has taken the last piece, nothing more goes.
        const bool lineFree = !t.paste.Pace.InFlight && TxWaiting(t) == 0;
        if (PasteCharMode(t, t.Now())) {
            interval = kPasteCharIntervalMs;
            const bool echoSettling = t.paste.LastPasteChar == kCr && t.Elapsed(t.link.LastRxTick) < kPasteEchoQuietMs;
            if (lineFree && !echoSettling) SendOneByte(t, interval);
        } else {
            interval = kPasteLineIntervalMs;
            if (lineFree && BoardReady(t)) SendLinePiece(t);
        }
    }
    if (p.PastePos > p.PasteLen && !t.paste.Pace.InFlight) {
        ClearPaste(t.paste);
        t.paste.LastPasteChar = 0;
    }
    return interval;
}

}  // namespace vex

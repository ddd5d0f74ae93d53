#include "texttools/paste_engine.h"

#include <algorithm>
#include <utility>

#include "base/timings.h"
#include "model/terminal.h"
#include "serial/serial_port.h"
#include "model/trace_line.h"
#include "texttools/paste_echo.h"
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
    EchoSent(t.paste, from, to, t.Now());
    for (int32_t pos = from; pos < to; ++pos) t.paste.Echo.LinesSent += ByteAt(t.paste, pos) == kCr;
    // A line starts in the mode its predecessor ended in: character mode
    // when the board redrew within the half second before this line end,
    // however long its plain prompt and the echo quiet take afterwards.
    if (ByteAt(t.paste, to - 1) == kCr) pace.CharLine = t.Elapsed(t.escFilter.LastEscTick()) <= kPasteCharModeWindowMs;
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

// The paste is over: its summary for the status line, the trace (when
// the echo checked it) and whoever else shows it; then its memory goes.
// A key macro's pieces are pastes too, but no programs: they make none.
void FinishPaste(Terminal& t) {
    PasteState& p = t.paste;
    if (!t.macro.Running) {
        p.Summary = PasteSummaryText(t.paste, t.Now());
        p.SummaryTick = t.Now();
        ++p.SummaryCount;
        if (p.Echo.Mode == PasteMode::Echo) t.io.trace->AddPlainLine("NOTE: " + p.Summary);
    }
    ClearPaste(p);
    p.LastPasteChar = 0;
}

// Echo mode: the bytes of the line in flight as the echo credit allows, in
// one piece; after its CR, nothing until the line is over.
void EchoPace(Terminal& t) {
    PasteState& p = t.paste;
    PasteEchoState& e = p.Echo;
    while (EchoLineDone(t.paste, t.link.LastRxTick, t.Now())) {
    }
    if (e.LinesDone >= e.TotalLines) return;
    // A board that gave nothing back for a long while as the paste waited
    // on its echo stopped echoing: the plain pace goes on from here.
    const uint32_t since = std::min(t.Elapsed(t.link.LastRxTick), t.Elapsed(p.Pace.SentTick));
    if (!e.EndSeen && since >= kPasteEchoLostMs) {
        e.Mode = PasteMode::NoEcho;
        return;
    }
    if (p.Pace.InFlight || TxWaiting(t) != 0) return;
    const int32_t n = EchoCredit(t.paste, t.pasteOptions);
    if (n <= 0 || p.PastePos > p.PasteLen) return;
    ShortString piece;
    const int32_t from = p.PastePos;
    for (int32_t pos = from; pos < from + n && !piece.Full(); ++pos) piece.Push(ByteAt(p, pos));
    p.LastPasteChar = piece.data[piece.len - 1];
    if (WritePortWatched(t, piece)) PieceSent(t, from, from + piece.len);
}

// The user's fixed delays in place of the echo credit: a byte every
// CharDelayMs (or a whole line at once when it is 0), and LineDelayMs more
// after each CR.
int32_t FixedPace(Terminal& t) {
    PasteState& p = t.paste;
    const PasteOptions& o = t.pasteOptions;
    if (p.Pace.InFlight || TxWaiting(t) != 0) return 1;
    const int32_t from = p.PastePos;
    ShortString piece;
    for (int32_t pos = from; pos <= p.PasteLen && !piece.Full();) {
        const uint8_t b = ByteAt(p, pos++);
        piece.Push(b);
        if (b == kCr || o.CharDelayMs > 0) break;
    }
    if (!WritePortWatched(t, piece)) return 1;
    PieceSent(t, from, from + piece.len);
    p.LastPasteChar = piece.data[piece.len - 1];
    const int32_t next = p.LastPasteChar == kCr ? o.CharDelayMs + o.LineDelayMs : o.CharDelayMs;
    return std::max(next, 1);
}

}  // namespace

bool StartPaste(PasteState& paste, const PasteOptions& options, std::string text) {
    const int32_t tabs = static_cast<int32_t>(std::count(text.begin(), text.end(), '\t'));
    NormalisePaste(text);
    return StartNormalisedPaste(paste, options, std::move(text), tabs);
}

bool StartNormalisedPaste(PasteState& paste, const PasteOptions& options, std::string text, int32_t tabsRemoved) {
    if (text.empty() || text.size() > kMaxPasteBytes) return false;
    ClearPaste(paste);
    PasteState& p = paste;
    p.PasteText = std::move(text);
    p.PasteLen = static_cast<int32_t>(p.PasteText.size());
    p.PastePos = 1;
    p.PasteLoading = false;  // this paste replaces a file still being read
    p.Echo.TabsRemoved = tabsRemoved;
    EchoBegin(p, options);
    return true;
}

void PasteEchoStep(Terminal& t) {
    if (t.paste.PastePos == 0 || t.paste.Echo.Mode != PasteMode::Echo || t.link.CommState.load() != kOnline) return;
    SettlePiece(t);
    EchoPace(t);
    if (t.paste.Echo.Mode == PasteMode::Echo && t.paste.Echo.LinesDone >= t.paste.Echo.TotalLines &&
        !t.paste.Pace.InFlight)
        FinishPaste(t);
}

bool PasteFromClipboard(PasteState& paste, const PasteOptions& options, Clipboard& clipboard) {
    std::string text;
    try {
        text = ClipboardTextBytes(clipboard.Text());
    } catch (...) {
        return false;  // an unreadable clipboard gives an empty text
    }
    return StartPaste(paste, options, std::move(text));
}

bool PasteFromSelection(PasteState& paste, const PasteOptions& options, const LinkState& link, Clipboard& clipboard) {
    // A stray middle click must not start a paste that waits offline, nor
    // cut into one that runs.
    if (link.CommState.load() != kOnline || paste.PastePos != 0) return false;
    std::string text;
    try {
        text = ClipboardTextBytes(clipboard.SelectionText());
    } catch (...) {
        return false;
    }
    return StartPaste(paste, options, std::move(text));
}

bool PasteFromFile(PasteState& paste, const PasteOptions& options, const LogState& log, const Seams& io,
                   const std::string& path, std::string* why) {
    std::string reason;
    PasteFileLoad load(paste, options, log, io);
    load.Start(path, &reason, SIZE_MAX);
    if (why) *why = reason;
    return reason.empty();
}

void CancelPaste(PasteState& paste) {
    ClearPaste(paste);
    paste.PasteLoading = false;  // a file still being read for a paste is dropped too
}

std::string PasteProgressText(const Terminal& t, uint32_t now) {
    const PasteState& p = t.paste;
    if (p.PastePos == 0) {
        const bool recent = p.SummaryCount != 0 && now - p.SummaryTick < kPasteSummaryShownMs;
        return recent ? p.Summary : std::string();
    }
    const PasteEchoState& e = p.Echo;
    const int32_t total = std::max(e.TotalLines, 1);
    const int32_t done = std::clamp(e.Mode == PasteMode::Echo ? e.LinesDone : e.LinesSent, 0, total);
    constexpr int kBar = 20;
    const int filled = static_cast<int>(int64_t{done} * kBar / total);
    std::string out = "paste " + std::to_string(done) + "/" + std::to_string(e.TotalLines) + " lines [" +
                      std::string(static_cast<size_t>(filled), '#') +
                      std::string(static_cast<size_t>(kBar - filled), '.') + "]";
    // Time left at the board's own pace so far, once there is a pace to go by.
    const int64_t sent = p.PastePos - 1, left = p.PasteLen - sent;
    const uint32_t spent = e.StartTick ? now - e.StartTick : 0;
    if (sent > 0 && spent > 0 && (done > 0 || spent >= 1000)) {
        const int64_t leftS = (static_cast<int64_t>(spent) * left + sent * 1000 - 1) / (sent * 1000);  // rounded up
        out += leftS >= 60 ? " " + std::to_string(leftS / 60) + " min " + std::to_string(leftS % 60) + " s left"
                           : " " + std::to_string(leftS) + " s left";
    }
    return out;
}

bool PasteCharMode(const Terminal& t, uint32_t now) {
    if (t.paste.Echo.Mode == PasteMode::Echo) return true;
    return t.paste.Pace.CharLine || now - t.escFilter.LastEscTick() <= kPasteCharModeWindowMs ||
           now - t.paste.Pace.CharSince <= kPasteCharModeWindowMs;
}

int32_t Timer3Timer(Terminal& t, int32_t interval) {
    PasteState& p = t.paste;
    if (p.PastePos == 0) return kTimer3IdleIntervalMs;
    SettlePiece(t);
    if (t.link.CommState.load() == kOnline) {
        if (p.Echo.Mode == PasteMode::Echo) {
            PasteEchoStep(t);
            return kPasteEchoIntervalMs;
        }
        if (p.Echo.Mode == PasteMode::Fixed) {
            if (p.PastePos > p.PasteLen && !p.Pace.InFlight) {
                FinishPaste(t);
                return kTimer3IdleIntervalMs;
            }
            return FixedPace(t);
        }
        // A board that has not echoed within a moment of the first byte
        // does not echo: the plain pace goes on.
        if (p.Echo.Mode == PasteMode::Probing && p.Echo.StartTick != 0 &&
            t.Elapsed(p.Echo.StartTick) >= kPasteEchoProbeMs)
            p.Echo.Mode = PasteMode::NoEcho;
    }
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
    if (p.PastePos > p.PasteLen && !t.paste.Pace.InFlight) FinishPaste(t);
    return interval;
}

}  // namespace vex

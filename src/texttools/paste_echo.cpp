#include "texttools/paste_echo.h"

#include <algorithm>
#include <cstdio>

#include "model/paste_state.h"

namespace vex {

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kEsc = 0x1b;
// The answer's first bytes are kept to tell a refusal.
constexpr size_t kAnswerKept = 64;
// Lines named in the summary, at most.
constexpr size_t kLinesNamed = 20;
// The echo's way back counts in the window only once the board has shown
// it: a few lines' round trips, a line's worth of echo at a steady rate.
constexpr int32_t kPipeRoundTrips = 3;
constexpr uint32_t kPipeMaxMs = 100;
constexpr int32_t kPipeMargin = 2;
constexpr int32_t kRateMinBytes = 8;
constexpr uint32_t kRateMinSpanMs = 10;
// A line with no answer waits at least this.
constexpr uint32_t kFirstLineQuietMs = 300;
constexpr int32_t kMaxPiece = 255;

bool Printable(uint8_t b) { return b >= 0x20 && b != 0x7f; }

// The watch at one tick: the paste it follows and the time now.
struct Watch {
    PasteState& paste;
    uint32_t now;
};

uint8_t LineByte(const PasteState& p, int32_t i) {
    return static_cast<uint8_t>(p.PasteText[static_cast<size_t>(p.Echo.LineFrom - 1 + i)]);
}

// Bytes of the line without its CR, and how many of them (and the CR) were
// handed to the port.
int32_t LineLen(const PasteEchoState& e) { return e.LineTo - e.LineFrom; }
int32_t Handed(const PasteState& p) {
    const PastePace& pace = p.Pace;
    const int32_t pos = pace.InFlight ? pace.PieceTo : p.PastePos;
    return std::max(0, pos - p.Echo.LineFrom);
}
bool HasCr(const PasteState& p) { return p.Echo.LineTo <= p.PasteLen; }
bool CrHanded(const PasteState& p) { return HasCr(p) && Handed(p) > LineLen(p.Echo); }

void StartLine(Watch& t, int32_t from) {
    PasteEchoState& e = t.paste.Echo;
    e.LineFrom = from;
    ++e.LineNo;
    const std::string& text = t.paste.PasteText;
    const size_t cr = text.find('\r', static_cast<size_t>(from - 1));
    e.LineTo = cr == std::string::npos ? t.paste.PasteLen + 1 : static_cast<int32_t>(cr) + 1;
    e.Echoed = 0;
    e.Aligning = true;
    e.Prefix = 0;
    // What comes before the line's first echo may still be the board's
    // prompt, which can end like the line's start: counted once drawn.
    e.Redrawing = true;
    e.CommitAtReadEnd = true;
    e.CandPos = -1;
    e.Differs = e.CrSeen = e.EndSeen = e.Answered = false;
    e.Answer.clear();
    e.FirstEchoed = false;
    e.FirstPiece = 0;
    // The prefix table of the line's bytes, for the longest start of the
    // line that the display line ends with.
    const int32_t len = LineLen(e);
    e.Fail.assign(static_cast<size_t>(std::max(len, 1)), 0);
    for (int32_t i = 1, k = 0; i < len; ++i) {
        while (k > 0 && LineByte(t.paste, i) != LineByte(t.paste, k)) k = e.Fail[static_cast<size_t>(k - 1)];
        if (LineByte(t.paste, i) == LineByte(t.paste, k)) ++k;
        e.Fail[static_cast<size_t>(i)] = k;
    }
}

void NoteEcho(Watch& t) {
    PasteEchoState& e = t.paste.Echo;
    const uint32_t now = t.now;
    if (!e.FirstEchoed) {
        e.FirstEchoed = true;
        e.FirstEchoTick = now;
        const uint32_t rtt = now - e.FirstSentTick;
        // A board that takes the first byte after its prompt at once is
        // ready when it prompts.
        e.ReadyAtPrompt = e.LastByAnswer && e.RoundTrips > 0 && rtt <= 2 * e.MinRoundTripMs + 5;
        e.MinRoundTripMs = std::min(e.MinRoundTripMs, rtt);
        ++e.RoundTrips;
    }
    e.LastEchoTick = now;
    // The line's first piece went out at once: its echo comes back at the
    // pace the board (or the line) takes bytes.
    if (!e.BurstEchoed && e.FirstPiece > 0 && e.Echoed >= e.FirstPiece) {
        e.BurstEchoed = true;
        const uint32_t span = now - e.FirstEchoTick;
        if (e.FirstPiece >= kRateMinBytes && span >= kRateMinSpanMs)
            e.EchoRate = static_cast<uint32_t>(uint64_t(e.FirstPiece - 1) * 1000 / span);
    }
    if (e.Mode == PasteMode::Probing) e.Mode = PasteMode::Echo;
}

// A redraw is drawn (ESC [ K, the next break; at the line's start also the
// end of what one read brought): the start of the line its display line
// ends with counts. Not
// before, as a prompt such as "0010 " ends with the start of "10 PRINT".
void CommitRedraw(Watch& t) {
    PasteEchoState& e = t.paste.Echo;
    if (!e.Redrawing) return;
    e.Redrawing = false;
    if (e.Prefix <= e.Echoed) return;
    e.Echoed = e.Prefix;
    NoteEcho(t);
}

// A CR or LF before the line's end: the board redraws or wraps its line.
void Break(Watch& t) {
    CommitRedraw(t);
    PasteEchoState& e = t.paste.Echo;
    e.Redrawing = true;
    e.CommitAtReadEnd = false;
    e.Aligning = true;
    e.Prefix = 0;
    e.CandPos = -1;
}

// A byte that came back changed is taken as the echo once this many bytes
// after it match the line: it was no prompt or redraw.
constexpr int32_t kChangedConfirm = 3;

void AcceptChanged(Watch& t) {
    PasteEchoState& e = t.paste.Echo;
    e.Echoed = e.CandPos + 1 + e.CandLen;
    e.Differs = true;
    e.Aligning = false;  // byte by byte until the next break
    e.CandPos = -1;
    NoteEcho(t);
}

void End(Watch& t) {
    CommitRedraw(t);
    PasteEchoState& e = t.paste.Echo;
    // A changed byte the line's end confirms.
    if (e.CandPos >= 0 && e.CandPos + 1 + e.CandLen == LineLen(e)) AcceptChanged(t);
    e.EndSeen = true;
    e.EndTick = t.now;
    if (e.Echoed < LineLen(e)) e.Differs = true;  // the echo lacks bytes
}

void Printed(Watch& t, uint8_t b) {
    PasteEchoState& e = t.paste.Echo;
    e.CrSeen = false;
    const int32_t handed = std::min(Handed(t.paste), LineLen(e));
    if (!e.Aligning) {
        if (e.Echoed >= handed) return;  // more than was sent: not echo
        if (b != LineByte(t.paste, e.Echoed)) e.Differs = true;
        ++e.Echoed;
        NoteEcho(t);
        return;
    }
    // The longest start of the line (of what was sent) the display line ends with.
    int32_t& k = e.Prefix;
    const int32_t before = k;
    if (k >= handed) k = k > 0 ? e.Fail[static_cast<size_t>(k - 1)] : 0;
    while (k > 0 && b != LineByte(t.paste, k)) k = e.Fail[static_cast<size_t>(k - 1)];
    if (k < handed && b == LineByte(t.paste, k)) ++k;
    if (k > e.Echoed && !e.Redrawing) {
        e.Echoed = k;
        e.CandPos = -1;
        NoteEcho(t);
        return;
    }
    // Or the byte that should have come came back changed.
    if (e.Redrawing) return;
    if (e.CandPos >= 0) {
        const int32_t at = e.CandPos + 1 + e.CandLen;
        if (at < handed && b == LineByte(t.paste, at)) {
            if (++e.CandLen >= kChangedConfirm) AcceptChanged(t);
        } else {
            e.CandPos = -1;
        }
    } else if (before == e.Echoed && e.Echoed > 0 && e.Echoed < handed) {
        e.CandPos = e.Echoed;
        e.CandLen = 0;
    }
}

void Take(Watch& t, uint8_t b) {
    PasteEchoState& e = t.paste.Echo;
    if (e.Esc == 1) {
        e.Esc = b == '[' ? 2 : 0;
        return;
    }
    if (e.Esc == 2) {
        if (b >= 0x40 && b <= 0x7e) e.Esc = 0;
        if (b == 'K') CommitRedraw(t);
        return;
    }
    if (b == kEsc) {
        e.Esc = 1;
        return;
    }
    if (e.EndSeen) {
        if (!Printable(b)) return;
        if (!e.Answered) e.Answered = true, e.AnswerTick = t.now;
        if (e.Answer.size() < kAnswerKept) e.Answer += static_cast<char>(b);
        return;
    }
    if (b == kLf) {
        if (CrHanded(t.paste))
            End(t);
        else
            Break(t);
        return;
    }
    if (b == kCr) {
        // The line's last byte changed: its end confirms it.
        if (CrHanded(t.paste) && e.CandPos >= 0 && e.CandPos + 1 + e.CandLen == LineLen(e)) AcceptChanged(t);
        e.CrSeen = true;
        Break(t);
        return;
    }
    if (Printable(b)) Printed(t, b);
}

bool Refusal(const std::string& answer) {
    if (!answer.empty() && answer[0] == '?') return true;
    std::string up(answer);
    for (char& c : up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return up.find("ERROR") != std::string::npos;
}

void Remember(int32_t& count, std::vector<int32_t>& list, int32_t line) {
    ++count;
    if (list.size() < kLinesNamed) list.push_back(line);
}

std::string LineList(const std::vector<int32_t>& list, int32_t count) {
    std::string out;
    for (const int32_t n : list) out += (out.empty() ? "" : ", ") + std::to_string(n);
    if (count > static_cast<int32_t>(list.size())) out += ", ...";
    return out;
}

}  // namespace

PasteEchoTap::PasteEchoTap(PortTap& tap, PasteState& paste, TickSource& ticks)
    : tap_(tap), paste_(paste), ticks_(ticks) {
    tap_.Add(this);
}
PasteEchoTap::~PasteEchoTap() { tap_.Remove(this); }
void PasteEchoTap::Received(const uint8_t* bytes, uint32_t count, uint32_t) {
    EchoReceived(paste_, bytes, count, ticks_.GetTickCount());
}

void EchoBegin(PasteState& paste, const PasteOptions& options) {
    Watch t{paste, 0};
    PasteEchoState& e = t.paste.Echo;
    const int32_t tabs = e.TabsRemoved;
    e = PasteEchoState{};
    e.TabsRemoved = tabs;
    e.Mode = options.CharDelayMs >= 0 ? PasteMode::Fixed : PasteMode::Probing;
    const std::string& text = t.paste.PasteText;
    e.TotalLines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\r'));
    if (!text.empty() && text.back() != '\r') ++e.TotalLines;
    StartLine(t, 1);
    e.LineNo = 1;
}

void EchoReceived(PasteState& paste, const uint8_t* bytes, size_t n, uint32_t now) {
    Watch t{paste, now};
    const PasteMode mode = t.paste.Echo.Mode;
    if (t.paste.PastePos == 0 || (mode != PasteMode::Probing && mode != PasteMode::Echo)) return;
    for (size_t i = 0; i < n; ++i) Take(t, bytes[i]);
    // A read may end inside a redraw, after a prompt that ends like the line's
    // start: only the echo at the line's start counts at a read's end.
    if (!t.paste.Echo.EndSeen && t.paste.Echo.CommitAtReadEnd) CommitRedraw(t);
}

void EchoSent(PasteState& paste, int32_t from, int32_t to, uint32_t now) {
    Watch t{paste, now};
    PasteEchoState& e = t.paste.Echo;
    if (from == e.LineFrom) {
        e.FirstSentTick = t.now;
        e.FirstPiece = std::min(to, e.LineTo) - from;
        e.BurstEchoed = false;
    }
    if (e.StartTick == 0 && from == 1) e.StartTick = t.now | 1;
}

int32_t EchoCredit(const PasteState& paste, const PasteOptions& options) {
    const PasteEchoState& e = paste.Echo;
    if (CrHanded(paste)) return 0;
    // The window holds what is in the board. Once the board has shown how
    // fast it takes bytes (its echo of a line's first piece) and how long
    // the shortest way there and back is, three quarters of what it takes
    // in that time count as taken and on their way back: within a line once
    // its echo has begun, and from the line's start when its prompt means
    // ready.
    int32_t window = options.Window;
    if (e.RoundTrips >= kPipeRoundTrips && e.EchoRate > 0 && (e.FirstEchoed || (e.ReadyAtPrompt && e.LastByAnswer))) {
        const uint32_t way = std::min(e.MinRoundTripMs, kPipeMaxMs);
        // Less a byte or two the board may not have begun on yet.
        window += std::max<int32_t>(0, static_cast<int32_t>(uint64_t{e.EchoRate} * way * 3 / 4000) - kPipeMargin);
    }
    window = std::min(window, kMaxPiece);
    const int32_t unechoed = Handed(paste) - e.Echoed;
    const int32_t left = e.LineTo - e.LineFrom + (HasCr(paste) ? 1 : 0) - Handed(paste);
    return std::max(0, std::min(window - unechoed, left));
}

int32_t EchoLineEnd(const PasteState& paste) { return std::min(paste.Echo.LineTo, paste.PasteLen); }

bool EchoLineDone(PasteState& paste, uint32_t lastRxTick, uint32_t now) {
    Watch t{paste, now};
    PasteEchoState& e = t.paste.Echo;
    if (e.LinesDone >= e.TotalLines) return false;
    const uint32_t quiet = now - lastRxTick;
    const int32_t len = LineLen(e);
    // A CR that nothing of the line followed, or no echo of the end at all
    // once every byte came back, ends the line too.
    if (!e.EndSeen && Handed(t.paste) >= len + (HasCr(t.paste) ? 1 : 0) && e.Echoed >= len &&
        quiet >= kPasteAnswerSettleMs && (e.CrSeen || !HasCr(t.paste) || now - e.LastEchoTick >= kPasteAnswerSettleMs))
        End(t);
    if (!e.EndSeen) return false;
    // A line that gets no answer is over after a quiet of the longest time
    // the board took for a line and half again, never less than the time
    // it is given before it has answered once.
    const uint32_t lineTime = std::max(kFirstLineQuietMs, e.MaxLineTimeMs * 3 / 2 + kPasteAnswerSettleMs);
    bool byAnswer = false;
    if (!HasCr(t.paste)) {
        // The text's last line has no CR: over once its echo is.
        if (quiet < kPasteAnswerSettleMs) return false;
    } else if (e.Answered) {
        if (quiet < kPasteAnswerSettleMs) return false;
        byAnswer = true;
        e.MaxLineTimeMs = std::max(e.MaxLineTimeMs, e.AnswerTick - e.EndTick);
    } else if (now - e.EndTick < lineTime) {
        return false;
    }
    e.LastByAnswer = byAnswer;
    ++e.LinesDone;
    if (e.Answered && Refusal(e.Answer))
        Remember(e.RefusedCount, e.Refused, e.LineNo);
    else if (e.Differs)
        Remember(e.DifferentCount, e.Different, e.LineNo);
    if (e.LineTo < t.paste.PasteLen) StartLine(t, e.LineTo + 1);
    return true;
}

std::string PasteSummaryText(const PasteState& paste, uint32_t now) {
    const PasteEchoState& e = paste.Echo;
    const uint32_t ms = e.StartTick ? now - e.StartTick : 0;
    char head[96];
    std::snprintf(head, sizeof head, "pasted %d line%s in %.1f s", e.TotalLines, e.TotalLines == 1 ? "" : "s",
                  static_cast<double>(ms) / 1000);
    std::string out = head;
    if (e.Mode != PasteMode::Echo) {
        out += "; no echo to check it by";
    } else if (e.DifferentCount == 0) {
        out += "; all echoed as sent";
    } else {
        out += "; " + std::to_string(e.DifferentCount) + (e.DifferentCount == 1 ? " line" : " lines") +
               " came back different: " + LineList(e.Different, e.DifferentCount);
    }
    if (e.RefusedCount > 0)
        out += "; " + std::to_string(e.RefusedCount) + " refused by the board: " + LineList(e.Refused, e.RefusedCount);
    if (e.TabsRemoved > 0)
        out += "; " + std::to_string(e.TabsRemoved) + (e.TabsRemoved == 1 ? " tab" : " tabs") + " removed";
    return out;
}

}  // namespace vex

/*
 * Takes the output stream byte by byte and separates escape sequences from plain text. EscFilter
 * gathers bytes in EscBuf from an ESC on; '[' as the second byte leads to RunCsi once a final byte
 * arrives, and another second byte goes straight to RunEsc. A sequence that is carried out ends in
 * EscPass with out empty, while a refused one ends in EscFail, which hands its bytes back through
 * out. EscActive and EscBuf hold the state between calls, so a sequence may arrive in pieces.
 */
#include "text/esc_filter.h"

#include <algorithm>

#include "model/terminal.h"
#include "text/text_screen.h"
#include "model/trace_line.h"

namespace vex {

namespace {

constexpr uint8_t kEsc = 0x1B;
// The ESC counts too: a sequence that reaches its 251st byte is given up, whatever that byte is.
constexpr int kMaxSequence = 250;
constexpr int64_t kMaxNumber = 2147483647;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsParamByte(uint8_t b) { return IsDigit(b) || b == ';' || b == '?'; }

// A non-empty run of digits whose value fits in 31 bits; leading zeros allowed.
bool ToNumber(std::string_view s, int32_t& value) {
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (!IsDigit(static_cast<uint8_t>(c))) return false;
        // v is at most 2147483647 here, so the product fits in 64 bits. Checking after each digit
        // keeps a long run of digits from overflowing.
        v = v * 10 + (c - '0');
        if (v > kMaxNumber) return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Clamps a position computed in 64 bits to the screen, so that it can never
// reach GotoXY as -1 ("leave unchanged") or wrap around.
int Clamp(int64_t v, int hi) { return static_cast<int>(std::clamp<int64_t>(v, 1, hi)); }

// Leaves out the ESC, which the trace label already shows. The buffer must not be empty, or the
// length would wrap around.
std::string_view Body(const ShortString& buf) { return std::string_view(reinterpret_cast<const char*>(buf.data) + 1, buf.len - 1); }

void EscPass(Terminal& t) {
    EscFilterState& s = t.escFilter;
    // Must come before Clear, because Body is a view into the buffer.
    AddTraceLine(t, "PASS: <ESC>", Body(s.EscBuf));
    s.EscBuf.Clear();
    s.EscActive = false;
    s.LastEscTick = t.Now();
}

void EscFail(Terminal& t, ShortString& out) {
    EscFilterState& s = t.escFilter;
    AddTraceLine(t, "FAIL: <ESC>", Body(s.EscBuf));
    // Copied before the buffer is cleared, with the ESC still in front.
    out = s.EscBuf;
    s.EscBuf.Clear();
    s.EscActive = false;
}

// Style bits are added and stay until code 0, so "1;4" gives bold and underlined.
void ApplySgr(ScreenState& s, int32_t code) {
    switch (code) {
        case 0: s.ResetPen(); break;
        case 1: s.CurStyle |= kStyleBold; break;
        case 2: s.CurDim = true; break;
        case 4: s.CurStyle |= kStyleUnderline; break;
        case 7: s.CurReverse = true; break;
        case 39: s.CurFG = s.DefaultFG; break;
        case 49: s.CurBG = s.DefaultBG; break;
        default:
            // The last digit is the colour index: 34 sets foreground 4, 42 sets background 2.
            if (code >= 30 && code <= 37) s.CurFG = code - 30;
            else if (code >= 40 && code <= 47) s.CurBG = code - 40;
            break;  // anything else is ignored
    }
}

// With the cursor at row 12, column 40 the reply is ESC [12;40R.
void SendCursorReport(Terminal& t) {
    char buf[32];
    int n = 0;
    auto put = [&](int32_t v) {
        char digits[12];
        int k = 0;
        // Digits come out lowest first and are reversed below; do-while gives 0 its one digit.
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (k > 0) buf[n++] = digits[--k];
    };
    buf[n++] = '\x1b';
    buf[n++] = '[';
    put(t.screen.CurRow);
    buf[n++] = ';';
    put(t.screen.CurCol);
    buf[n++] = 'R';
    ShortString reply;
    reply.Assign(std::string_view(buf, static_cast<size_t>(n)));
    t.Reply(reply);
}

// Returns false when the command rejects p.
bool RunCsi(Terminal& t, uint8_t final, std::string_view p) {
    int32_t n = 0;
    switch (final) {
        case 'A': {
            if (!ParseNumber(p, n)) return false;
            int64_t count = n == 0 ? 1 : n;
            int64_t row = t.screen.CurRow - count;
            // The top margin stops a cursor that starts at or below it. With region 5 to 20, nine
            // up from row 7 gives -2, held at 5; from row 3 it gives -6 and Clamp makes it 1.
            if (t.screen.CurRow >= t.screen.ScrollTop) row = std::max<int64_t>(row, t.screen.ScrollTop);
            GotoXY(t, -1, Clamp(row, kScreenRows));
            return true;
        }
        case 'B': {
            if (!ParseNumber(p, n)) return false;
            int64_t count = n == 0 ? 1 : n;
            // In 64 bits, since a count of 2147483647 added to the row would overflow an int.
            int64_t row = t.screen.CurRow + count;
            // The bottom margin works the same way: with region 5 to 20, nine down from row 18
            // stops at 20, but from row 22 it reaches 24.
            if (t.screen.CurRow <= t.screen.ScrollBottom) row = std::min<int64_t>(row, t.screen.ScrollBottom);
            GotoXY(t, -1, Clamp(row, kScreenRows));
            return true;
        }
        case 'C':
        case 'D': {
            if (!ParseNumber(p, n)) return false;
            int64_t count = n == 0 ? 1 : n;
            GotoXY(t, Clamp(final == 'C' ? t.screen.CurCol + count : t.screen.CurCol - count, kScreenCols), -1);
            return true;
        }
        case 'H':
        case 'f': {
            auto orOne = [](int32_t v) { return v == 0 ? 1 : v; };
            switch (CountParams(p)) {
                case 0: GotoXY(t, 1, 1); return true;
                case 1: GotoXY(t, 1, orOne(GetParam(p, 1))); return true;
                // The sequence gives the row first and GotoXY takes the column first, so "5;10"
                // becomes GotoXY(t, 10, 5).
                case 2: GotoXY(t, orOne(GetParam(p, 2)), orOne(GetParam(p, 1))); return true;
                default: return false;
            }
        }
        case 'J':
            if (!ParseNumber(p, n)) return false;
            switch (n) {
                case 0:
                    ClearArea(t, t.screen.CurCol, t.screen.CurRow, kScreenCols, t.screen.CurRow);
                    // On the last row nothing lies below, and the area would start past the
                    // screen.
                    if (t.screen.CurRow != kScreenRows) ClearArea(t, 1, t.screen.CurRow + 1, kScreenCols, kScreenRows);
                    return true;
                case 1:
                    if (t.screen.CurRow > 1) ClearArea(t, 1, 1, kScreenCols, t.screen.CurRow - 1);
                    // The cell under the cursor is erased as well.
                    ClearArea(t, 1, t.screen.CurRow, t.screen.CurCol, t.screen.CurRow);
                    return true;
                case 2: ClearArea(t, 1, 1, kScreenCols, kScreenRows); return true;
                default: return false;
            }
        case 'K':
            if (!ParseNumber(p, n)) return false;
            switch (n) {
                case 0: ClearArea(t, t.screen.CurCol, t.screen.CurRow, kScreenCols, t.screen.CurRow); return true;
                case 1: ClearArea(t, 1, t.screen.CurRow, t.screen.CurCol, t.screen.CurRow); return true;
                case 2: ClearArea(t, 1, t.screen.CurRow, kScreenCols, t.screen.CurRow); return true;
                default: return false;
            }
        case 'h':
        case 'l': {
            bool on = final == 'h';
            // The text is compared whole, so "?09" and "?9;1006" are refused.
            if (p == "?9") t.input.MouseReport = on;
            else if (p == "?1006") t.input.MouseMode = on ? 1 : 0;
            else if (p == "?1015") t.input.MouseMode = on ? 2 : 0;
            else return false;
            return true;
        }
        case 'm': {
            // Without this the count would be 0 and a bare "m" would not reset the pen.
            if (p.empty()) p = "0";
            int32_t fields = CountParams(p);
            // Tested before the loop, so a list with a '?' is refused with no code applied.
            if (fields < 0) return false;
            for (int i = 1; i <= fields; ++i) ApplySgr(t.screen, GetParam(p, i));
            return true;
        }
        case 'n':
            if (!ParseNumber(p, n) || n != 6) return false;
            SendCursorReport(t);
            return true;
        case 'r':
            switch (CountParams(p)) {
                case 0:
                    t.screen.ScrollTop = 1;
                    t.screen.ScrollBottom = kScreenRows;
                    break;
                case 2: {
                    // A missing top reads as 0 and becomes 1, and a bottom past the screen is cut:
                    // "5;99" gives 5 to 24. A missing bottom stays 0, so "5;" keeps the old
                    // region.
                    int32_t top = std::max<int32_t>(GetParam(p, 1), 1);
                    int32_t bottom = std::min<int32_t>(GetParam(p, 2), kScreenRows);
                    if (bottom > top) {
                        t.screen.ScrollTop = top;
                        t.screen.ScrollBottom = bottom;
                    }
                    break;
                }
                default: return false;
            }
            // The cursor goes home even when the region was kept.
            GotoXY(t, 1, 1);
            return true;
        default:
            return false;
    }
}

bool RunEsc(Terminal& t, uint8_t b) {
    ScreenState& s = t.screen;
    switch (b) {
        case '7':
            s.SavedCol = s.CurCol;
            s.SavedRow = s.CurRow;
            s.SavedFG = s.CurFG;
            s.SavedBG = s.CurBG;
            s.SavedStyle = s.CurStyle;
            s.SavedDim = s.CurDim;
            s.SavedReverse = s.CurReverse;
            return true;
        case '8':
            // -1 marks that nothing is saved; a second restore then changes nothing but still
            // counts as carried out.
            if (s.SavedCol > 0 && s.SavedRow > 0) {
                // The saved column may be 81 (pending wrap); GotoXY makes it 80.
                GotoXY(t, s.SavedCol, s.SavedRow);
                s.CurFG = s.SavedFG;
                s.CurBG = s.SavedBG;
                s.CurStyle = s.SavedStyle;
                s.CurDim = s.SavedDim;
                s.CurReverse = s.SavedReverse;
                s.SavedCol = -1;
                s.SavedRow = -1;
            }
            return true;
        case 'D':
            // Below the region the cursor stays and the region scrolls: with region 5 to 20 that
            // happens at row 24 as well as at 20.
            if (s.CurRow < s.ScrollBottom) GotoXY(t, -1, s.CurRow + 1);
            else ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, +1);
            return true;
        case 'E':
            if (s.CurRow < s.ScrollBottom) {
                GotoXY(t, 1, s.CurRow + 1);
            } else {
                ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, +1);
                GotoXY(t, 1, -1);
            }
            return true;
        case 'M':
            if (s.CurRow > s.ScrollTop) GotoXY(t, -1, s.CurRow - 1);
            else ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, -1);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Counts fields, empty ones included: ";" has two. A byte other than a digit or semicolon gives
// -1, which callers use to refuse the sequence.
int32_t CountParams(std::string_view p) {
    if (p.empty()) return 0;
    int32_t semicolons = 0;
    for (char c : p) {
        if (c == ';') ++semicolons;
        else if (!IsDigit(static_cast<uint8_t>(c))) return -1;
    }
    return semicolons + 1;
}

// Fields count from 1: in "5;;7" they are 5, 0 and 7. A missing, empty or overflowing field reads
// as 0, and the caller cannot tell these apart.
int32_t GetParam(std::string_view p, int n) {
    size_t pos = 0;
    for (int skipped = 1; skipped < n; ++skipped) {
        size_t semi = p.find(';', pos);
        if (semi == std::string_view::npos) return 0;
        pos = semi + 1;
    }
    if (pos >= p.size() || p[pos] == ';') return 0;
    size_t end = p.find(';', pos);
    int32_t value = 0;
    if (!ToNumber(p.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos), value)) return 0;
    return value;
}

// Unlike GetParam it reports failure, so an overflowing number or a second field refuses the
// sequence.
bool ParseNumber(std::string_view p, int32_t& value) {
    if (p.empty()) {
        value = 0;
        return true;
    }
    return ToNumber(p, value);
}

void EscFilter(Terminal& t, uint8_t ch, ShortString& out) {
    // An ESC inside a sequence does not restart it: it is added like another byte, refused as a
    // final byte, and everything gathered comes back in out.
    if (ch == kEsc) t.escFilter.EscActive = true;
    if (!t.escFilter.EscActive) {
        out.Set(ch);
        return;
    }
    out.Clear();
    ShortString& buf = t.escFilter.EscBuf;
    buf.Push(ch);
    if (buf.len == 1) return;
    if (buf.len > kMaxSequence) {
        EscFail(t, out);
        return;
    }
    if (buf.data[1] == '[') {
        // At length 2 the byte is the '[' itself; after that, parameter bytes keep the sequence
        // open.
        if (buf.len == 2 || IsParamByte(ch)) return;
        // Drops the ESC, the '[' and the final byte: ESC [12;40H is 8 bytes long and leaves the 5
        // of "12;40".
        std::string_view p(reinterpret_cast<const char*>(buf.data) + 2, buf.len - 3u);
        if (RunCsi(t, ch, p)) EscPass(t);
        else EscFail(t, out);
        return;
    }
    if (RunEsc(t, ch)) EscPass(t);
    else EscFail(t, out);
}

}  // namespace vex

#include "text/esc_actions.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "model/terminal.h"
#include "text/esc_parser.h"
#include "text/text_screen.h"

namespace vex {

namespace {

// Clamps a position computed in 64 bits to the screen, so that it can never
// reach GotoXY as -1 ("leave unchanged") or wrap around.
int Clamp(int64_t v, int hi) { return static_cast<int>(std::clamp<int64_t>(v, 1, hi)); }

// The one number a cursor move, an erase or a report takes: none reads as 0;
// more than one, or one past 2147483647, refuses the sequence.
bool OneNumber(const EscSequence& q, int32_t& n) {
    if (q.Count > 1 || q.IsOverflowed(0)) return false;
    n = q.Param(0);
    return true;
}

int32_t OrOne(int32_t v) { return v == 0 ? 1 : v; }

bool CursorUp(Terminal& t, const EscSequence& q) {
    ScreenState& s = t.screen;
    int32_t n = 0;
    if (!OneNumber(q, n)) return false;
    int64_t row = s.CurRow - int64_t{OrOne(n)};
    // Inside the region or below it the top margin stops the cursor.
    if (s.CurRow >= s.ScrollTop) row = std::max<int64_t>(row, s.ScrollTop);
    GotoXY(t.screen, -1, Clamp(row, kScreenRows));
    return true;
}

bool CursorDown(Terminal& t, const EscSequence& q) {
    ScreenState& s = t.screen;
    int32_t n = 0;
    if (!OneNumber(q, n)) return false;
    int64_t row = s.CurRow + int64_t{OrOne(n)};
    if (s.CurRow <= s.ScrollBottom) row = std::min<int64_t>(row, s.ScrollBottom);
    GotoXY(t.screen, -1, Clamp(row, kScreenRows));
    return true;
}

bool CursorForward(Terminal& t, const EscSequence& q) {
    int32_t n = 0;
    if (!OneNumber(q, n)) return false;
    GotoXY(t.screen, Clamp(t.screen.CurCol + int64_t{OrOne(n)}, kScreenCols), -1);
    return true;
}

bool CursorBack(Terminal& t, const EscSequence& q) {
    int32_t n = 0;
    if (!OneNumber(q, n)) return false;
    GotoXY(t.screen, Clamp(t.screen.CurCol - int64_t{OrOne(n)}, kScreenCols), -1);
    return true;
}

// Row, then column; each empty, 0 or too large reads as 1. GotoXY clamps.
bool CursorPosition(Terminal& t, const EscSequence& q) {
    if (q.Count > 2) return false;
    GotoXY(t.screen, OrOne(q.Param(1)), OrOne(q.Param(0)));
    return true;
}

bool EraseDisplay(Terminal& t, const EscSequence& q) {
    const ScreenState& s = t.screen;
    int32_t n = 0;
    if (!OneNumber(q, n)) return false;
    switch (n) {
        case 0:
            ClearArea(t.screen, t.text, s.CurCol, s.CurRow, kScreenCols, s.CurRow);
            if (s.CurRow != kScreenRows) ClearArea(t.screen, t.text, 1, s.CurRow + 1, kScreenCols, kScreenRows);
            return true;
        case 1:
            if (s.CurRow > 1) ClearArea(t.screen, t.text, 1, 1, kScreenCols, s.CurRow - 1);
            ClearArea(t.screen, t.text, 1, s.CurRow, s.CurCol, s.CurRow);
            return true;
        case 2: ClearArea(t.screen, t.text, 1, 1, kScreenCols, kScreenRows); return true;
        default: return false;
    }
}

bool EraseLine(Terminal& t, const EscSequence& q) {
    const ScreenState& s = t.screen;
    int32_t n = 0;
    if (!OneNumber(q, n)) return false;
    switch (n) {
        case 0: ClearArea(t.screen, t.text, s.CurCol, s.CurRow, kScreenCols, s.CurRow); return true;
        case 1: ClearArea(t.screen, t.text, 1, s.CurRow, s.CurCol, s.CurRow); return true;
        case 2: ClearArea(t.screen, t.text, 1, s.CurRow, kScreenCols, s.CurRow); return true;
        default: return false;
    }
}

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
            if (code >= 30 && code <= 37)
                s.CurFG = code - 30;
            else if (code >= 40 && code <= 47)
                s.CurBG = code - 40;
            break;  // anything else is ignored
    }
}

// Every code in order, none meaning 0; empty and overflowed ones read as 0 too.
bool SelectGraphicRendition(Terminal& t, const EscSequence& q) {
    ScreenState& s = t.screen;
    if (q.Count == 0) ApplySgr(s, 0);
    for (int i = 0; i < q.Count && i < EscSequence::kMaxParams; ++i) ApplySgr(s, q.Param(i));
    ForEachSpilledParam(q, t.escFilter.EscBuf.View(), [&s](int32_t code) { ApplySgr(s, code); });
    return true;
}

void SendCursorReport(Terminal& t) {
    char buf[32];
    int n = 0;
    auto put = [&](int32_t v) {
        char digits[12];
        int k = 0;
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

// Only "6", the cursor position report, is answered.
bool DeviceStatusReport(Terminal& t, const EscSequence& q) {
    int32_t n = 0;
    if (!OneNumber(q, n) || n != 6) return false;
    SendCursorReport(t);
    return true;
}

// None resets the region, two set it when it keeps at least two rows; either
// homes the cursor.
bool SetScrollRegion(Terminal& t, const EscSequence& q) {
    ScreenState& s = t.screen;
    switch (q.Count) {
        case 0: s.ResetScrollRegion(); break;
        case 2: {
            const int32_t top = std::max<int32_t>(q.Param(0), 1);
            const int32_t bottom = std::min<int32_t>(q.Param(1), kScreenRows);
            if (bottom > top) {
                s.ScrollTop = top;
                s.ScrollBottom = bottom;
            }
            break;
        }
        default: return false;
    }
    GotoXY(t.screen, 1, 1);
    return true;
}

// The mouse modes, each one number written exactly ("?09h" is no mode).
bool PrivateMode(Terminal& t, const EscSequence& q, bool on) {
    InputState& s = t.input;
    if (q.Count != 1 || q.IsPadded(0) || q.IsOverflowed(0)) return false;
    switch (q.Param(0)) {
        case 9: s.MouseReport = on; return true;
        case 1006: s.MouseMode = on ? 1 : 0; return true;
        case 1015: s.MouseMode = on ? 2 : 0; return true;
        default: return false;
    }
}
bool SetPrivateMode(Terminal& t, const EscSequence& q) { return PrivateMode(t, q, true); }
bool ResetPrivateMode(Terminal& t, const EscSequence& q) { return PrivateMode(t, q, false); }

bool SaveCursor(Terminal& t, const EscSequence&) {
    ScreenState& s = t.screen;
    s.SavedCol = s.CurCol;
    s.SavedRow = s.CurRow;
    s.SavedFG = s.CurFG;
    s.SavedBG = s.CurBG;
    s.SavedStyle = s.CurStyle;
    s.SavedDim = s.CurDim;
    s.SavedReverse = s.CurReverse;
    return true;
}

// Once per save: the saved cell is forgotten as it is restored.
bool RestoreCursor(Terminal& t, const EscSequence&) {
    ScreenState& s = t.screen;
    if (s.SavedCol > 0 && s.SavedRow > 0) {
        // The saved column may be 81 (pending wrap); GotoXY makes it 80.
        GotoXY(t.screen, s.SavedCol, s.SavedRow);
        s.CurFG = s.SavedFG;
        s.CurBG = s.SavedBG;
        s.CurStyle = s.SavedStyle;
        s.CurDim = s.SavedDim;
        s.CurReverse = s.SavedReverse;
        s.SavedCol = -1;
        s.SavedRow = -1;
    }
    return true;
}

// Down a row; at the region's bottom (or below the region) the region scrolls.
bool Index(Terminal& t, const EscSequence&) {
    const ScreenState& s = t.screen;
    if (s.CurRow < s.ScrollBottom)
        GotoXY(t.screen, -1, s.CurRow + 1);
    else
        ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, +1);
    return true;
}

bool NextLine(Terminal& t, const EscSequence&) {
    const ScreenState& s = t.screen;
    if (s.CurRow < s.ScrollBottom) {
        GotoXY(t.screen, 1, s.CurRow + 1);
    } else {
        ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, +1);
        GotoXY(t.screen, 1, -1);
    }
    return true;
}

bool ReverseIndex(Terminal& t, const EscSequence&) {
    const ScreenState& s = t.screen;
    if (s.CurRow > s.ScrollTop)
        GotoXY(t.screen, -1, s.CurRow - 1);
    else
        ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, -1);
    return true;
}

using EscAction = bool (*)(Terminal& t, const EscSequence& q);

// Which table a sequence is looked up in.
enum class EscKind : uint8_t { Esc, Csi, CsiPrivate, Count };

struct EscRow {
    EscKind kind;
    uint8_t final;
    EscAction action;
};

constexpr EscRow kRows[] = {
    {EscKind::Esc, '7', SaveCursor},
    {EscKind::Esc, '8', RestoreCursor},
    {EscKind::Esc, 'D', Index},
    {EscKind::Esc, 'E', NextLine},
    {EscKind::Esc, 'M', ReverseIndex},
    {EscKind::Csi, 'A', CursorUp},
    {EscKind::Csi, 'B', CursorDown},
    {EscKind::Csi, 'C', CursorForward},
    {EscKind::Csi, 'D', CursorBack},
    {EscKind::Csi, 'H', CursorPosition},
    {EscKind::Csi, 'f', CursorPosition},
    {EscKind::Csi, 'J', EraseDisplay},
    {EscKind::Csi, 'K', EraseLine},
    {EscKind::Csi, 'm', SelectGraphicRendition},
    {EscKind::Csi, 'n', DeviceStatusReport},
    {EscKind::Csi, 'r', SetScrollRegion},
    {EscKind::CsiPrivate, 'h', SetPrivateMode},
    {EscKind::CsiPrivate, 'l', ResetPrivateMode},
};

// Row number plus one for each kind and final byte below 0x80; 0 for none.
// Two rows for one sequence do not compile.
constexpr auto kRowIndex = [] {
    std::array<std::array<uint8_t, 0x80>, static_cast<size_t>(EscKind::Count)> index{};
    static_assert(std::size(kRows) < 255);
    for (size_t i = 0; i < std::size(kRows); ++i) {
        uint8_t& slot = index[static_cast<size_t>(kRows[i].kind)][kRows[i].final];
        if (slot != 0) throw "two rows for one sequence";
        slot = static_cast<uint8_t>(i + 1);
    }
    return index;
}();

}  // namespace

bool RunEscAction(Terminal& t, const EscSequence& seq) {
    if (seq.Stray || seq.Final >= 0x80) return false;
    const EscKind kind = !seq.IsControlSequence() ? EscKind::Esc : seq.Private ? EscKind::CsiPrivate : EscKind::Csi;
    const uint8_t row = kRowIndex[static_cast<size_t>(kind)][seq.Final];
    return row != 0 && kRows[row - 1].action(t, seq);
}

}  // namespace vex

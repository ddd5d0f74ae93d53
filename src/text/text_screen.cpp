#include "text/text_screen.h"

#include <algorithm>
#include <utility>

#include "model/terminal.h"
#include "text/output_log.h"

namespace vex {

void SetUpTextLayer(TextLayer& text, const CellMetrics& cell) {
    text.SetUp(cell.Font, cell.Width, cell.Height, cell.AutoSize);
}

namespace {

// Fonts whose glyphs overhang their cells are painted at once, in drawing order.
[[gnu::noinline]] void PutGlyphNow(ScreenState& s, TextLayer& text, int col, int row, uint8_t ch, CellAttr attr) {
    text.PaintGlyph(col, row, ch, attr);
    if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
    s.ScreenText.Put(col, row, ch, attr);
}

}  // namespace

// Inlined into OutputChar: this is the per-byte path of plain text.
[[gnu::always_inline]] inline void PutGlyphInline(ScreenState& s, TextLayer& text, int col, int row, uint8_t ch) {
    GlyphColours c = CurrentGlyphColours(s);
    CellAttr attr = MakeGlyphAttr(c.font, c.brush, s.CurStyle);
    if (!text.Deferred()) {
        PutGlyphNow(s, text, col, row, ch, attr);
        return;
    }
    // Cells outside the grid are clipped away by the bitmap and never stored.
    if (static_cast<unsigned>(col - 1) >= unsigned{kScreenCols} ||
        static_cast<unsigned>(row - 1) >= unsigned{kScreenRows})
        return;
    // The cell alone: the text layer finds it changed when it next syncs.
    s.ScreenText.Put(col, row, ch, attr);
}

void PutGlyph(ScreenState& s, TextLayer& text, int col, int row, uint8_t ch) { PutGlyphInline(s, text, col, row, ch); }

void GotoXY(ScreenState& s, int col, int row) {
    if (col != -1) s.CurCol = std::clamp(col, 1, kScreenCols);
    if (row != -1) s.CurRow = std::clamp(row, 1, kScreenRows);
    s.TouchCursor();
}

namespace {

// Orders the corners of a cell rectangle and clips it to the grid; false
// when nothing is left. A column of 81 (pending wrap) thus counts as 80.
bool OrderAndClip(int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 1);
    y1 = std::max(y1, 1);
    x2 = std::min(x2, kScreenCols);
    y2 = std::min(y2, kScreenRows);
    return x1 <= x2 && y1 <= y2;
}

}  // namespace

void ClearArea(ScreenState& s, TextLayer& text, int x1, int y1, int x2, int y2) {
    if (!OrderAndClip(x1, y1, x2, y2)) return;
    int bg = s.CurBG & 7;
    for (int r = y1; r <= y2; ++r) s.ScreenText.Erase(r, x1, x2, MakeFillAttr(bg));
    if (!text.Deferred()) text.PaintFill(x1, y1, x2, y2, bg);
}

void ScrollArea(Terminal& t, int x1, int y1, int x2, int y2, int dir) {
    if (dir != 1 && dir != -1) {
        t.io.messages->Show("invalid scroll value (+1,-1 required)");
        return;
    }
    // Every caller passes the scroll region; the clip guards the cell arrays.
    if (!OrderAndClip(x1, y1, x2, y2)) return;
    int bg = t.screen.CurBG & 7;
    ScreenCells& cells = t.screen.ScreenText;
    if (!t.text.Deferred()) t.text.PaintScroll(x1, y1, x2, y2, dir, bg);
    // Only the whole screen's scroll feeds the history: a region's lost
    // row sits between rows that stay, and reads as nothing on its own.
    if (dir > 0 && x1 == 1 && x2 == kScreenCols && y1 == 1 && y2 == kScreenRows)
        t.history.Push(cells.Row(1), cells.Looks(1));
    cells.Scroll(x1, y1, x2, y2, dir, MakeFillAttr(bg));
}

namespace {

void LineFeed(Terminal& t) {
    ScreenState& s = t.screen;
    ++s.CurRow;
    if (s.CurRow == s.ScrollBottom + 1) {
        ScrollArea(t, 1, s.ScrollTop, kScreenCols, s.ScrollBottom, +1);
        s.CurRow = s.ScrollBottom;
    }
    if (s.CurRow > kScreenRows) s.CurRow = kScreenRows;
}

void WrapIfPending(Terminal& t) {
    if (t.screen.CurCol > kScreenCols) {
        t.screen.CurCol = 1;
        LineFeed(t);
    }
}

}  // namespace

void OutputChar(Terminal& t, uint8_t ch) {
    ScreenState& s = t.screen;
    s.LastChar = ch;
    if (ch >= 32) {
        WrapIfPending(t);
        PutGlyphInline(s, t.text, s.CurCol, s.CurRow, ch);
        ++s.CurCol;
    } else {
        switch (ch) {
            case 7: t.io.beeper->Beep(440, 250); return;
            case 8:
                if (s.CurCol != 1) --s.CurCol;
                break;
            case 9:
                WrapIfPending(t);
                do {
                    PutGlyph(s, t.text, s.CurCol, s.CurRow, ' ');
                    ++s.CurCol;
                } while ((s.CurCol - 1) % 8 != 0);
                break;
            case 10: LineFeed(t); break;
            case 13: s.CurCol = 1; break;
            default: return;  // other controls, ESC among them, do nothing
        }
    }
    s.TouchCursor();
    if (t.log.LogActive) LogChar(t, ch);
}

}  // namespace vex

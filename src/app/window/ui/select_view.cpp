/*
 * Draws a page of fixed-width text cells and lets the mouse select and copy from it. The page
 * reads its rows through text_, which points either at the view's own snapshot, taken by Open, or
 * at a text lent by ShowText. Rows are numbered within that text and top_ is the one at the top of
 * the page, so a selection and the marked matches stay on their text while the page scrolls.
 * Mouse, keyboard and search code change this state and ask for a repaint, and paintEvent rebuilds
 * the picture from it.
 */
#include "app/window/ui/select_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "model/terminal.h"

namespace vex {

namespace {

// Memo1's own colours, and a selection's.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kSilver{192, 192, 192};
constexpr Rgb kSelectedBg{0, 0, 128};
constexpr Rgb kSelectedFg{255, 255, 255};
// Found text, and the match the search stands on.
constexpr Rgb kMatchBg{255, 255, 0};
constexpr Rgb kCurrentBg{255, 128, 0};

// Anything but a space counts, so a double click takes punctuation along with the word it touches.
bool IsWordByte(char c) { return c != ' '; }

}  // namespace

SelectView::SelectView(const Terminal& t, QWidget* parent) : QWidget(parent), t_(t) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    setEnabled(false);
    hide();
}

void SelectView::FitSize() { resize(t_.text.Image().size() * zoom_); }

// A zoom below 1 becomes 1, since CellAtPoint divides by the zoomed cell size.
void SelectView::SetZoom(int zoom) {
    zoom_ = std::max(1, zoom);
    FitSize();
    update();
}

void SelectView::Open() {
    FitSize();
    lines_ = SelectViewLines(t_.screen.ScreenText);
    text_ = &snapshot_;
    top_ = 1;
    anchor_ = end_ = {0, 0};
    setEnabled(true);
    show();
    raise();
    update();
}

// The text is borrowed, not copied: it must live until Close or another ShowText or Open drops the
// pointer. Null goes back to the snapshot. Unlike Open this leaves top_ alone, so the caller sets
// the row itself.
void SelectView::ShowText(const ViewText* text) {
    text_ = text ? text : &snapshot_;
    anchor_ = end_ = {0, 0};
    FitSize();
    setEnabled(true);
    show();
    update();
}

// The same row again paints nothing; a caller whose text changed under an unmoved page must call
// update() itself.
void SelectView::SetTopRow(int64_t row) {
    if (row == top_) return;
    top_ = row;
    update();
}

void SelectView::MarkMatches(std::string needle, std::optional<ViewCell> current) {
    needle_ = std::move(needle);
    current_ = current;
    update();
}

void SelectView::Close() {
    for (std::string& l : lines_) l.clear();
    text_ = &snapshot_;
    needle_.clear();
    current_.reset();
    anchor_ = end_ = {0, 0};
    setEnabled(false);
    hide();
}

// Columns count from 1 and the row is the text's, not the page's. With cells 8 wide at zoom 2, x =
// 40 gives 40 / 16 + 1 = column 3. A drag past an edge is clamped to the nearest cell of the page.
ViewCell SelectView::CellAtPoint(const QPoint& p) const {
    const int w = std::max(1, t_.cell.Width) * zoom_, h = std::max(1, t_.cell.Height) * zoom_;
    const int row = std::clamp(p.y() / h + 1, 1, kScreenRows);
    return {std::clamp(p.x() / w + 1, 1, kScreenCols), top_ + row - 1};
}

std::string SelectView::Selection() const {
    // Column 0 in the anchor means nothing is selected, as real columns start at 1.
    if (anchor_.col == 0) return {};
    const uint8_t charset = t_.cell.Font ? t_.cell.Font->Charset() : kCharsetOem;
    return SelectedText(*text_, anchor_, end_, charset);
}

void SelectView::SelectAll() {
    anchor_ = {1, text_->FirstRow()};
    // EndRow() is one past the last row, and the selection's end is inclusive.
    end_ = {kScreenCols, text_->EndRow() - 1};
    update();
}

void SelectView::Select(ViewCell a, ViewCell b) {
    anchor_ = a;
    end_ = b;
    update();
}

void SelectView::Copy() {
    const std::string text = Selection();
    if (!text.empty()) t_.io.clipboard->SetText(text);
}

bool SelectView::Selected(int col, int64_t row) const {
    if (anchor_.col == 0) return false;
    ViewCell a = anchor_, b = end_;
    // A drag upwards or to the left leaves the end before the anchor, so the two are put in
    // reading order first. From column 70 of row 5 to column 10 of row 7 then covers row 5 from 70
    // on, the whole of row 6, and row 7 up to 10.
    if (b.row < a.row || (b.row == a.row && b.col < a.col)) std::swap(a, b);
    if (row < a.row || row > b.row) return false;
    if (row == a.row && col < a.col) return false;
    if (row == b.row && col > b.col) return false;
    return true;
}

void SelectView::paintEvent(QPaintEvent*) {
    const int w = std::max(1, t_.cell.Width), h = std::max(1, t_.cell.Height);
    // Drawn at the layer's own size, then scaled like the layer: whole
    // pixels, no smoothing.
    QImage image(w * kScreenCols, h * kScreenRows, QImage::Format_RGB32);
    // Counted in 32-bit pixels, not bytes, to suit the pointer arithmetic on bits.
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<uint32_t*>(image.bits());
    CellFont* font = t_.cell.Font.get();
    const bool autoSize = t_.text.AutoSize();
    const int64_t first = text_->FirstRow(), end = text_->EndRow();
    std::array<uint8_t, kScreenCols + 1> mark{};  // 1: a match, 2: the current one
    for (int r = 1; r <= kScreenRows; ++r) {
        const int64_t row = top_ + r - 1;
        // Page rows outside the text are drawn as blank cells.
        const ViewRow line = row >= first && row < end ? text_->Row(row) : ViewRow{};
        const std::string shown = LineText(line);
        mark.fill(0);
        ForEachMatch(shown, needle_, [&](int col) {
            // Where matches overlap, the max below keeps a 2 that the current match has already
            // set.
            const bool isCurrent = current_ && current_->row == row && current_->col == col;
            for (size_t i = 0; i < needle_.size(); ++i)
                mark[static_cast<size_t>(col) + i] =
                    isCurrent ? 2 : std::max<uint8_t>(mark[static_cast<size_t>(col) + i], 1);
        });
        for (int col = 1; col <= kScreenCols; ++col) {
            const bool inText = col <= static_cast<int>(line.chars.size());
            const uint8_t ch = inText ? static_cast<uint8_t>(line.chars[static_cast<size_t>(col - 1)]) : ' ';
            const CellAttr attr = line.attrs ? line.attrs[col - 1] : MakeGlyphAttr(0, 7, 0);
            const bool fill = (attr & 0x400) != 0 || ch < 32;
            // The low four bits are the foreground, the next four the background, and bits 8 and 9
            // the style: 0x21F gives colours 15 on 1 with style 2. A line without attributes gets
            // black on silver.
            Rgb fg = line.attrs ? kPalette[attr & 15] : kBlack;
            Rgb bg = line.attrs ? kPalette[(attr >> 4) & 15] : kSilver;
            const uint8_t style = line.attrs ? static_cast<uint8_t>((attr >> 8) & 3) : 0;
            if (mark[static_cast<size_t>(col)]) {
                fg = kBlack;
                bg = mark[static_cast<size_t>(col)] == 2 ? kCurrentBg : kMatchBg;
            }
            // Tested after the match marks, so a selection covers them; columns past the end of
            // the row's text are not highlighted.
            if (Selected(col, row) && col <= static_cast<int>(shown.size())) {
                fg = kSelectedFg;
                bg = kSelectedBg;
            }
            PaintCellPixels(bits + stride * (h * (r - 1)) + w * (col - 1), stride, fill ? nullptr : font, w, h,
                            autoSize, ch, style, fg, bg);
        }
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, image.width() * zoom_, image.height() * zoom_), image);
}

void SelectView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // A click without a drag already selects the one cell under it.
    anchor_ = end_ = CellAtPoint(e->position().toPoint());
    selecting_ = true;
    update();
}

void SelectView::mouseMoveEvent(QMouseEvent* e) {
    // Moves also reach the window, which keeps the mouse cell for the status line.
    e->ignore();
    // Mouse tracking also delivers moves with no button held, which must not stretch the
    // selection.
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
    end_ = CellAtPoint(e->position().toPoint());
    update();
}

void SelectView::OfferSelection() {
    const std::string text = Selection();
    if (!text.empty()) t_.io.clipboard->SetSelectionText(text);
}

void SelectView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !selecting_) return;
    selecting_ = false;
    OfferSelection();
}

void SelectView::mouseDoubleClickEvent(QMouseEvent* e) {
    const ViewCell c = CellAtPoint(e->position().toPoint());
    if (c.row < text_->FirstRow() || c.row >= text_->EndRow()) return;
    const std::string line = LineText(text_->Row(c.row));
    int first = c.col, last = c.col;
    // In "ab cde f" a double click on column 5 grows to columns 4 to 6. On a space or past the
    // line's end the whole row is taken instead.
    if (c.col <= static_cast<int>(line.size()) && IsWordByte(line[static_cast<size_t>(c.col - 1)])) {
        while (first > 1 && IsWordByte(line[static_cast<size_t>(first - 2)])) --first;
        while (last < static_cast<int>(line.size()) && IsWordByte(line[static_cast<size_t>(last)])) ++last;
    } else {
        first = 1;
        last = kScreenCols;
    }
    anchor_ = {first, c.row};
    end_ = {last, c.row};
    // The release that follows a double click then neither offers the text again nor lets a move
    // alter the word.
    selecting_ = false;
    OfferSelection();
    update();
}

void SelectView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy) || (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ControlModifier))) {
        Copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    // Everything else, Enter and Escape among them, is the window's.
    e->ignore();
}

void SelectView::wheelEvent(QWheelEvent* e) {
    // Only a page that scrolls takes the wheel; Memo1 passes it on unchanged.
    if (!onScroll) {
        e->ignore();
        return;
    }
    // Three rows a notch, as text views scroll.
    wheelRest_ += e->angleDelta().y();
    const int notches = wheelRest_ / 120;
    // The remainder is kept for devices that send fractions of a notch: three deltas of 50 scroll
    // once, on the third, and leave 30. Division truncates towards zero, so it works alike in both
    // directions.
    wheelRest_ -= notches * 120;
    if (notches) onScroll(-3 * notches);
    e->accept();
}

}  // namespace vex

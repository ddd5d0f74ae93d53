#include "app/ui/select_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "model/terminal.h"

namespace vex {

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0u;
constexpr QRgb kSelected = 0xFF000080u;

// Anything but a space counts, so a double click takes a path or a number together with its
// punctuation.
bool IsWordByte(char c) { return c != ' '; }

}  // namespace

SelectView::SelectView(Terminal& t, QWidget* parent) : QWidget(parent), t_(t) {
    // Qt erases nothing before a paint under this attribute, so paintEvent has to cover the widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    setEnabled(false);
    hide();
}

void SelectView::Open() {
    resize(t_.text.Image().size());
    lines_ = SelectViewLines(t_.st.ScreenText);
    anchor_ = end_ = {0, 0};
    setEnabled(true);
    show();
    raise();
    update();
}

void SelectView::Close() {
    for (std::string& l : lines_) l.clear();
    anchor_ = end_ = {0, 0};
    setEnabled(false);
    hide();
}

ViewCell SelectView::CellAtPoint(const QPoint& p) const {
    const int w = std::max(1, t_.Cursor.Width), h = std::max(1, t_.Cursor.Height);
    return {std::clamp(p.x() / w + 1, 1, kScreenCols), std::clamp(p.y() / h + 1, 1, kScreenRows)};
}

std::string SelectView::Selection() const {
    if (anchor_.row == 0) return {};
    const uint8_t charset = t_.Cursor.Font ? t_.Cursor.Font->Charset() : kCharsetOem;
    return SelectedText(lines_, anchor_, end_, charset);
}

void SelectView::SelectAll() {
    anchor_ = {1, 1};
    end_ = {kScreenCols, kScreenRows};
    update();
    OfferSelection();
}

void SelectView::Copy() {
    const std::string text = Selection();
    if (!text.empty()) t_.io.clipboard->SetText(text);
}

void SelectView::OfferSelection() {
    const std::string text = Selection();
    if (!text.empty()) t_.io.clipboard->SetSelectionText(text);
}

void SelectView::paintEvent(QPaintEvent*) {
    const int w = t_.Cursor.Width, h = t_.Cursor.Height;
    QImage image(size(), QImage::Format_RGB32);
    image.fill(kSilver);
    ViewCell a = anchor_, b = end_;
    if (b.row < a.row || (b.row == a.row && b.col < a.col)) std::swap(a, b);
    auto selected = [&](int col, int row) {
        if (anchor_.row == 0) return false;
        if (row < a.row || row > b.row) return false;
        if (row == a.row && col < a.col) return false;
        if (row == b.row && col > b.col) return false;
        return true;
    };
    CellFont* font = t_.Cursor.Font.get();
    for (int row = 1; row <= kScreenRows; ++row) {
        const std::string& line = lines_[static_cast<size_t>(row - 1)];
        for (int col = 1; col <= kScreenCols; ++col) {
            const bool sel = selected(col, row) && col <= static_cast<int>(line.size());
            const QRgb bg = sel ? kSelected : kSilver;
            const QRgb fg = sel ? 0xFFFFFFFFu : 0xFF000000u;
            const int x0 = (col - 1) * w, y0 = (row - 1) * h;
            if (sel)
                for (int y = 0; y < h && y0 + y < image.height(); ++y)
                    std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y0 + y)) + x0, std::min(w, image.width() - x0), bg);
            if (!font || col > static_cast<int>(line.size())) continue;
            const Glyph& g = font->GlyphFor(static_cast<uint8_t>(line[static_cast<size_t>(col - 1)]), 0);
            for (int y = 0; y < g.height && y < h && y0 + y < image.height(); ++y) {
                QRgb* px = reinterpret_cast<QRgb*>(image.scanLine(y0 + y));
                for (int x = 0; x < g.width && x < w && x0 + x < image.width(); ++x) {
                    const int ink = g.coverage[y * g.width + x];
                    if (ink == 0) continue;
                    auto mix = [ink](int fore, int back) { return (fore * ink + back * (255 - ink)) / 255; };
                    px[x0 + x] = qRgb(mix(qRed(fg), qRed(bg)), mix(qGreen(fg), qGreen(bg)), mix(qBlue(fg), qBlue(bg)));
                }
            }
        }
    }
    QPainter(this).drawImage(0, 0, image);
}

void SelectView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    anchor_ = end_ = CellAtPoint(e->position().toPoint());
    selecting_ = true;
    update();
}

void SelectView::mouseMoveEvent(QMouseEvent* e) {
    // Moves also reach the window, which keeps the mouse cell for the status line.
    e->ignore();
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
    end_ = CellAtPoint(e->position().toPoint());
    update();
}

void SelectView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !selecting_) return;
    selecting_ = false;
    OfferSelection();
}

void SelectView::mouseDoubleClickEvent(QMouseEvent* e) {
    const ViewCell c = CellAtPoint(e->position().toPoint());
    const std::string& line = lines_[static_cast<size_t>(c.row - 1)];
    int first = c.col, last = c.col;
    if (c.col <= static_cast<int>(line.size()) && IsWordByte(line[static_cast<size_t>(c.col - 1)])) {
        while (first > 1 && IsWordByte(line[static_cast<size_t>(first - 2)])) --first;
        while (last < static_cast<int>(line.size()) && IsWordByte(line[static_cast<size_t>(last)])) ++last;
    } else {
        first = 1;
        last = kScreenCols;
    }
    anchor_ = {first, c.row};
    end_ = {last, c.row};
    update();
    OfferSelection();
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

}  // namespace vex

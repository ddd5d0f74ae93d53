/*
 * Paints the terminal's text and graphics bitmaps at a whole-number zoom. Each layer's Refresh
 * compares the widget with its bitmap, in size and in changed content, and only asks Qt for a
 * repaint; the drawing itself happens later in paintEvent. That maps the exposed part of the view
 * back to layer pixels, then draws those scaled up, in bands.
 */
#include "app/window/ui/layer_views.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "model/terminal.h"

namespace vex {

namespace {

// The layer pixels behind a rectangle of the view, whole pixels.
QRect LayerRect(const QRect& viewRect, int zoom) {
    // The near edges round down and the far ones up, so partly exposed layer pixels are included.
    // At zoom 3, view columns 4 to 10 give layer columns 1 to 3, which cover view columns 3 to 11.
    const int x1 = viewRect.left() / zoom, y1 = viewRect.top() / zoom;
    const int x2 = (viewRect.right() + zoom) / zoom, y2 = (viewRect.bottom() + zoom) / zoom;
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

QRect Scaled(const QRect& r, int zoom) {
    return QRect(r.x() * zoom, r.y() * zoom, r.width() * zoom, r.height() * zoom);
}

void NoMouse(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

void ForEachBand(const QRect& r, const std::function<void(const QRect&)>& paint) {
    // bottom() is the last row itself, not one past it. 150 rows come as 64, 64 and 22; an empty
    // rectangle calls nothing.
    for (int y = r.top(); y <= r.bottom(); y += kPaintBandRows)
        paint(QRect(r.left(), y, r.width(), std::min(kPaintBandRows, r.bottom() + 1 - y)));
}

TextLayerView::TextLayerView(Terminal& t, QWidget* parent) : QWidget(parent), t_(t) {
    NoMouse(this);
    // The bitmap covers the whole widget, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TextLayerView::SetZoom(int zoom) {
    zoom_ = std::max(1, zoom);
    resize(t_.text.Image().size() * zoom_);
    update();
}

void TextLayerView::Refresh() {
    const QImage& image = t_.text.Sync(t_.screen.ScreenText);
    // A new size repaints everything, so the changed rows are taken and dropped here, or the next
    // Refresh would paint them again.
    if (size() != image.size() * zoom_) {
        resize(image.size() * zoom_);
        update();
        t_.text.TakeChangedRows();
        return;
    }
    // Bit r stands for screen row r. With bits 1, 2 and 4 set, the loop asks for one rectangle
    // over rows 1 and 2 and another over row 4.
    uint32_t rows = t_.text.TakeChangedRows();
    const int h = t_.text.CellHeight() * zoom_;
    // One rectangle per run of changed rows.
    for (int r = 0; r < kScreenRows;) {
        if (!(rows & (1u << r))) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < kScreenRows && (rows & (1u << (end + 1)))) ++end;
        update(0, r * h, width(), (end - r + 1) * h);
        r = end + 1;
    }
}

void TextLayerView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (zoom_ == 1) {
        ForEachBand(e->rect(), [&](const QRect& band) { p.drawImage(band.topLeft(), t_.text.Image(), band); });
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    ForEachBand(e->rect(), [&](const QRect& band) {
        // Rounding outward can reach past the bitmap's edge, hence the cut. Where a band ends
        // inside a layer pixel, both bands draw that pixel alike.
        const QRect src = LayerRect(band, zoom_).intersected(t_.text.Image().rect());
        p.drawImage(Scaled(src, zoom_), t_.text.Image(), src);
    });
}

GfxLayerView::GfxLayerView(const Terminal& t, QWidget* parent) : QWidget(parent), t_(t) { NoMouse(this); }

void GfxLayerView::SetZoom(int zoom) {
    zoom_ = std::max(1, zoom);
    resize(t_.gfx.image.size() * zoom_);
    update();
}

void GfxLayerView::Refresh() {
    const GfxLayer& g = t_.gfx;
    if (size() != g.image.size() * zoom_) resize(g.image.size() * zoom_);
    if (isVisible() != g.Visible) setVisible(g.Visible);
    // Every drawing operation takes a row for writing, which changes the key.
    const int64_t key = g.image.cacheKey();
    // The key is noted even while the layer is hidden, since showing the widget repaints it
    // anyway.
    if (key != shownKey_) {
        shownKey_ = key;
        if (g.Visible) update();
    }
}

void GfxLayerView::paintEvent(QPaintEvent* e) {
    const GfxLayer& g = t_.gfx;
    const QRect r = LayerRect(e->rect(), zoom_).intersected(QRect(QPoint(0, 0), g.image.size()));
    if (r.isEmpty()) return;
    // Black lets the text layer show through.
    QImage part(r.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y) {
        const uint32_t* src = g.Row(r.y() + y) + r.x();
        uint32_t* dst = reinterpret_cast<uint32_t*>(part.scanLine(y));
        // Black is judged by the colour bits alone, whatever the top byte holds: FF000000 becomes
        // 0, fully transparent, and 00123456 becomes FF123456, opaque.
        for (int x = 0; x < r.width(); ++x) dst[x] = (src[x] & 0x00FFFFFFu) ? (src[x] | 0xFF000000u) : 0u;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Bands of the view, each from the layer rows behind it.
    const int rowsPerBand = std::max(1, kPaintBandRows / zoom_);
    for (int y = 0; y < part.height(); y += rowsPerBand) {
        const QRect band(0, y, part.width(), std::min(rowsPerBand, part.height() - y));
        p.drawImage(Scaled(band.translated(r.topLeft()), zoom_), part, band);
    }
}

CursorBlock::CursorBlock(QWidget* parent) : QWidget(parent) {
    NoMouse(this);
    // The filled background is the whole block, so no paintEvent is needed.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    setPalette(pal);
}

}  // namespace vex

#include "app/ui/layer_views.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "model/terminal.h"

namespace vex {

namespace {

void NoMouse(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

void ForEachBand(const QRect& r, const std::function<void(const QRect&)>& paint) {
    for (int y = r.top(); y <= r.bottom(); y += kPaintBandRows)
        paint(QRect(r.left(), y, r.width(), std::min(kPaintBandRows, r.bottom() + 1 - y)));
}

TextLayerView::TextLayerView(Terminal& t, QWidget* parent) : QWidget(parent), t_(t) {
    NoMouse(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TextLayerView::Refresh() {
    const QImage& image = t_.text.Sync(t_.st.ScreenText);
    if (size() != image.size()) {
        resize(image.size());
        update();
        t_.text.TakeChangedRows();
        return;
    }
    uint32_t rows = t_.text.TakeChangedRows();
    const int h = t_.text.CellHeight();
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
    ForEachBand(e->rect(), [&](const QRect& band) { p.drawImage(band.topLeft(), t_.text.Image(), band); });
}

GfxLayerView::GfxLayerView(Terminal& t, QWidget* parent) : QWidget(parent), t_(t) { NoMouse(this); }

void GfxLayerView::Refresh() {
    const GfxLayer& g = t_.gfx;
    if (size() != g.image.size()) resize(g.image.size());
    if (isVisible() != g.Visible) setVisible(g.Visible);
    // Every drawing operation takes a row for writing, which changes the key.
    const int64_t key = g.image.cacheKey();
    if (key != shownKey_) {
        shownKey_ = key;
        if (g.Visible) update();
    }
}

void GfxLayerView::paintEvent(QPaintEvent* e) {
    const GfxLayer& g = t_.gfx;
    const QRect r = e->rect().intersected(QRect(QPoint(0, 0), g.image.size()));
    if (r.isEmpty()) return;
    // Black lets the text layer show through.
    QImage part(r.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y) {
        const uint32_t* src = g.Row(r.y() + y) + r.x();
        uint32_t* dst = reinterpret_cast<uint32_t*>(part.scanLine(y));
        for (int x = 0; x < r.width(); ++x) dst[x] = (src[x] & 0x00FFFFFFu) ? (src[x] | 0xFF000000u) : 0u;
    }
    QPainter p(this);
    ForEachBand(QRect(QPoint(0, 0), part.size()), [&](const QRect& band) { p.drawImage(r.topLeft() + band.topLeft(), part, band); });
}

CursorBlock::CursorBlock(QWidget* parent) : QWidget(parent) {
    NoMouse(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    setPalette(pal);
}

}  // namespace vex

#include "app/window/ui/cached_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>
#include <QPaintEvent>
#include <QPainter>

namespace vex {

CachedLabel::CachedLabel(QWidget* parent) : QLabel(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

const CachedLabel::Glyph& CachedLabel::GlyphOf(QChar c, const QFont& font) {
    Glyph& g = c.unicode() < glyphs_.size() ? glyphs_[c.unicode()] : other_;
    if (g.ready && &g != &other_) return g;
    g.run.setTextFormat(Qt::PlainText);
    g.run.setText(QString(c));
    g.run.prepare(QTransform(), font);
    g.ready = true;
    return g;
}

qreal CachedLabel::Advance(QChar c) {
    if (c.unicode() >= advances_.size()) return QFontMetricsF(font()).horizontalAdvance(c);
    qreal& advance = advances_[c.unicode()];
    if (advance == 0) advance = QFontMetricsF(font()).horizontalAdvance(c);
    return advance;
}

int CachedLabel::TextWidth() {
    qreal width = 0;
    for (QChar c : text()) width += Advance(c);
    return qRound(width);
}

void CachedLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        for (Glyph& g : glyphs_) g.ready = false;
        advances_.fill(0);
    }
    QLabel::changeEvent(e);
}

void CachedLabel::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Without a colour of its own the label shows the window's face, which
    // is what the window paints beneath its children.
    const QPalette::ColorRole face = autoFillBackground() ? QPalette::Window : QPalette::Button;
    p.fillRect(e->rect(), palette().brush(face));
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // Prepared with the painter's own font (the widget's, resolved for the
    // device), or drawing would lay every run out again.
    const QFont& used = p.font();
    const QString shown = text();
    qreal width = 0;
    for (QChar c : shown) width += Advance(c);
    const qreal height = QFontMetricsF(used).height();
    QPointF at(std::round((this->width() - width) / 2), std::round((this->height() - height) / 2));
    for (QChar c : shown) {
        p.drawStaticText(at, GlyphOf(c, used).run);
        at.rx() += Advance(c);
    }
}

}  // namespace vex

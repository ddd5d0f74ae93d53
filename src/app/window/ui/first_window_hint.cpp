#include "app/window/ui/first_window_hint.h"

#include <QPainter>

#include "model/terminal.h"

namespace vex {

QString FirstWindowHint::Text() {
    return QStringLiteral(
        "Right-click for the menu \u00B7 CONNECT to open a serial port \u00B7 vexlume --demo to try the demo board");
}

FirstWindowHint::FirstWindowHint(QWidget* parent) : QWidget(parent) {
    // Presses and the context menu go through to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("FirstWindowHint"));
    setAccessibleName(Text());  // painted, so a screen reader is told it
}

void FirstWindowHint::Follow(const Terminal& t) {
    if (dismissed_) return;
    if (t.link.CommState.load() != kOffline || !t.rx.Empty()) Dismiss();
}

void FirstWindowHint::Dismiss() {
    dismissed_ = true;
    hide();
}

void FirstWindowHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    const int margin = 16;
    p.drawText(rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, Text());
}

}  // namespace vex

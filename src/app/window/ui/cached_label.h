// A status label that paints its text from glyphs laid out once: each
// character's glyph run is prepared the first time it is shown and kept, so a
// new text (a counter's next value) is painted without shaping or laying out
// anything: a fill of the label's rectangle and one prepared run per
// character, centred. Meant for the fixed-pitch Latin-1 texts of the status
// row. Opaque, so the window beneath is not painted along with it. Still a
// QLabel for everything else (text, palette, tool tip, visibility). GUI thread.
#pragma once

#include <QLabel>
#include <QStaticText>
#include <array>

namespace vex {

class CachedLabel : public QLabel {
public:
    explicit CachedLabel(QWidget* parent);

    // The width of the text in the label's font: the sum of its characters'
    // advances, each measured once, so a counter's next value costs no
    // shaping (the status row's fonts do not kern).
    int TextWidth();

protected:
    void paintEvent(QPaintEvent* e) override;
    // A new font lays the glyphs out afresh.
    void changeEvent(QEvent* e) override;

private:
    struct Glyph {
        QStaticText run;
        bool ready = false;
    };
    const Glyph& GlyphOf(QChar c, const QFont& font);
    // A character's advance in the widget's font, measured once; the width
    // and the painted positions both come from it.
    qreal Advance(QChar c);

    std::array<Glyph, 256> glyphs_;      // by Latin-1 code, prepared on first use
    Glyph other_;                        // a character beyond Latin-1, laid out each time
    std::array<qreal, 256> advances_{};  // by Latin-1 code, in the widget's font; 0 until measured
};

}  // namespace vex

// The status row's label widget: what it paints follows its text, its font
// and its colour, though its glyphs are laid out only once.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "app/window/ui/cached_label.h"
#include "widget_app.h"

namespace vex::test {
namespace {

// The columns that hold ink (anything but the background's colour).
int InkedColumns(const QImage& img) {
    const QRgb face = img.pixel(0, 0);
    int columns = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != face) {
                ++columns;
                break;
            }
    return columns;
}

// From the first inked column to the last.
int InkedSpan(const QImage& img) {
    const QRgb face = img.pixel(0, 0);
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != face) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

struct LabelRig {
    LabelRig() : label(&window) {
        QFont f(QStringLiteral("Courier New"));
        f.setStyleHint(QFont::TypeWriter);
        f.setPixelSize(11);
        label.setFont(f);
        label.setGeometry(0, 0, 120, 14);
        window.resize(200, 40);
    }
    QImage Shot() { return label.grab().toImage(); }

    WidgetApp app;
    QWidget window;
    CachedLabel label;
};

TEST(CachedLabel, PaintsWhatItsTextFontAndColourSay) {
    LabelRig r;
    r.label.setText(QStringLiteral("02.5s"));
    const QImage first = r.Shot();
    EXPECT_GT(InkedColumns(first), 10) << "the text is drawn";
    r.label.setText(QStringLiteral("02.6s"));
    EXPECT_NE(r.Shot(), first) << "a new value is drawn, not the old run";
    r.label.setText(QStringLiteral("02.5s"));
    EXPECT_EQ(r.Shot(), first) << "glyphs from the cache draw as they did";
    r.label.setText(QString());
    EXPECT_EQ(InkedColumns(r.Shot()), 0) << "no text, only the face";

    // A larger font: the glyphs and advances prepared for the smaller one
    // must not be reused, or the characters crowd into each other.
    r.label.setText(QStringLiteral("8 8"));
    r.Shot();
    QFont big = r.label.font();
    big.setPixelSize(22);
    r.label.setFont(big);
    r.label.setFixedSize(120, 30);
    const QFontMetrics m(big);
    EXPECT_GE(InkedSpan(r.Shot()),
              m.horizontalAdvance(QStringLiteral("8 8")) - m.horizontalAdvance(QLatin1Char('8')) / 2);

    // Opaque: the label fills its own face, with its colour once it has one.
    QPalette p = r.label.palette();
    p.setColor(QPalette::Window, QColor(0, 255, 0));
    r.label.setPalette(p);
    r.label.setAutoFillBackground(true);
    EXPECT_EQ(QColor(r.Shot().pixel(0, 0)), QColor(0, 255, 0));
    r.label.setAutoFillBackground(false);
    EXPECT_EQ(QColor(r.Shot().pixel(0, 0)), r.label.palette().color(QPalette::Button));
}

// The auto-size labels take their width from TextWidth: it must agree with
// the font's own measure for the status texts, and follow a new font.
TEST(CachedLabel, MeasuresItsTextAsTheFontDoes) {
    LabelRig r;
    for (const char* text :
         {"00000", "12.3s", "00  row=01  col=01  key=00", "FF  row=24  col=80  key=1B", "(80,24)", ""}) {
        r.label.setText(QString::fromLatin1(text));
        EXPECT_NEAR(r.label.TextWidth(), r.label.fontMetrics().horizontalAdvance(r.label.text()), 1) << text;
    }
    r.label.setText(QStringLiteral("12.3s"));
    const int small = r.label.TextWidth();
    QFont big = r.label.font();
    big.setPixelSize(22);
    r.label.setFont(big);
    EXPECT_NEAR(r.label.TextWidth(), QFontMetrics(big).horizontalAdvance(QStringLiteral("12.3s")), 1);
    EXPECT_GT(r.label.TextWidth(), small) << "a new font is measured afresh";
}

}  // namespace
}  // namespace vex::test

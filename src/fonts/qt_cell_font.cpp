/*
 * Rasterises a QFont into 1024 glyphs, 256 byte codes in each of four styles. Both constructors
 * end in Render, which turns a byte into text with TextFor, draws it with DrawCoverage and stores
 * a Glyph pointing into masks_.
 */
#include "fonts/qt_cell_font.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "base/terminal_types.h"
#include "base/code_pages.h"

namespace vex {

QtCellFont::QtCellFont(const QString& family, int pointSize, uint8_t charset)
    : QtCellFont(QFont(family, std::max(pointSize, 1)), charset) {
    // The delegated constructor stored the clamped size; this restores the one asked for, so a
    // request for 0 draws at 1 but reports 0.
    pointSize_ = pointSize;
}

QtCellFont::QtCellFont(const QFont& font, uint8_t charset)
    : name_(font.family().toStdString()), pointSize_(font.pointSize()), charset_(charset) {
    Render(font);
}

QString QtCellFont::TextFor(uint8_t ch, uint8_t charset, const QFont& font) {
    char16_t u = ByteToUnicode(ch, charset);
    if (u == 0) return QStringLiteral(" ");
    bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
    if (!control) return QString(QChar(u));
    return QFontMetrics(font).inFontUcs4(0xFFFD) ? QString(QChar(0xFFFD)) : QStringLiteral("?");
}

std::vector<uint8_t> QtCellFont::DrawCoverage(const QFont& font, const QString& text, int width, int height,
                                              int ascent) {
    // Clamping before the cast makes a negative size give an empty mask instead of a huge
    // allocation.
    std::vector<uint8_t> mask(size_t(std::max(width, 0)) * std::max(height, 0), 0);
    if (width <= 0 || height <= 0) return mask;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(0, ascent, text);
    p.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        // White text on a transparent canvas leaves the antialiased coverage in alpha alone.
        for (int x = 0; x < width; ++x) mask[size_t(y) * width + x] = uint8_t(qAlpha(line[x]));
    }
    return mask;
}

void QtCellFont::Render(const QFont& base) {
    const QFontMetrics baseMetrics(base);
    height_ = std::max(baseMetrics.height(), 1);
    masks_.resize(glyphs_.size());
    for (int style = 0; style < 4; ++style) {
        QFont font = base;
        font.setBold(style & kStyleBold);
        font.setUnderline(style & kStyleUnderline);
        QFontMetrics fm(font);
        for (int ch = 0; ch < 256; ++ch) {
            QString text = TextFor(uint8_t(ch), charset_, font);
            int width = std::max(fm.horizontalAdvance(text), 0);
            auto& mask = masks_[style * 256 + ch];
            // Height and baseline come from the base font in every style, so bold and underlined
            // text line up with regular.
            mask = DrawCoverage(font, text, width, height_, baseMetrics.ascent());
            // Taken after the assignment above, which may replace the buffer; changing a mask
            // later could leave coverage dangling.
            glyphs_[style * 256 + ch] = Glyph{width, height_, mask.data()};
        }
    }
}

}  // namespace vex

// Draws every glyph of the built-in terminal font at each size into a PNG for a person to
// look at: /tmp/font_9.png, /tmp/font_12.png, /tmp/font_14.png (all bytes)
// and /tmp/font_*_text.png (running text, frames and styles). Disabled by
// default; run with --gtest_also_run_disabled_tests --gtest_filter='*FontSample*'.
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include "gui_app.h"

#include <string>

#include "base/terminal_types.h"
#include "fonts/terminal_font.h"
#include "base/code_pages.h"

namespace vex {
namespace {

std::string ToCp437(const QString& text) {
    std::string bytes;
    for (QChar c : text) {
        int b = 0;
        while (b < 256 && Cp437ToUnicode(uint8_t(b)) != c.unicode()) ++b;
        bytes.push_back(char(b < 256 ? b : '?'));
    }
    return bytes;
}

void DrawCell(QImage& img, CellFont& f, int x0, int y0, uint8_t ch, uint8_t style, int bg) {
    const Glyph& g = f.GlyphFor(ch, style);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int v = g.coverage[y * g.width + x];
            int grey = bg + (255 - bg) * v / 255;
            img.setPixel(x0 + x, y0 + y, qRgb(grey, grey, grey));
        }
}

TEST(FontSample, DISABLED_WritePngs) {
    const QString lines[] = {
        QStringLiteral("The quick brown fox jumps over the lazy dog."),
        QStringLiteral("0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
        QStringLiteral("╔═══╦═══╗ ┌───┬───┐ ╓───╥───╖ ╒═══╤═══╕ ░░▒▒▓▓██"),
        QStringLiteral("║ A ║ é ║ │ x │ ß │ ║ Ω ║ ½ ║ │ π │ ≥ │ ▀▀▄▄▌▐■"),
        QStringLiteral("╠═══╬═══╣ ├───┼───┤ ╟───╫───╢ ╞═══╪═══╡ ☺☻♥♦♣♠•◘○"),
        QStringLiteral("╚═══╩═══╝ └───┴───┘ ╙───╨───╜ ╘═══╧═══╛ ◙♂♀♪♫☼►◄↕"),
    };
    for (int pt : {9, 12, 14}) {
        auto f = MakeTerminalFont(pt);
        const int w = f->TextWidth('A', 0), h = f->Height();
        const int scale = pt == 9 ? 3 : 2;
        auto save = [&](const QImage& img, const QString& name) {
            QImage big =
                img.scaled(img.width() * scale, img.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            ASSERT_TRUE(big.save(name.arg(pt)));
        };

        // All 256 bytes, plain on the left and bold on the right, on a faint
        // checkerboard that shows the cell bounds.
        const int gridW = 16 * w, gap = 8;
        QImage grid(2 * gridW + gap, 16 * h, QImage::Format_RGB32);
        grid.fill(Qt::black);
        for (int style = 0; style < 2; ++style)
            for (int ch = 0; ch < 256; ++ch)
                DrawCell(grid, *f, style * (gridW + gap) + (ch % 16) * w, (ch / 16) * h, uint8_t(ch), uint8_t(style),
                         ((ch % 16 + ch / 16) % 2) ? 40 : 0);
        save(grid, QStringLiteral("/tmp/font_%1.png"));

        // Running text and frames, cell against cell as on the screen.
        const int textRows = int(std::size(lines)) + 3;
        QImage text(52 * w, textRows * h, QImage::Format_RGB32);
        text.fill(Qt::black);
        int y = 0;
        for (const QString& line : lines) {
            std::string bytes = ToCp437(line);
            for (size_t i = 0; i < bytes.size() && int(i + 1) * w <= text.width(); ++i)
                DrawCell(text, *f, int(i) * w, y, uint8_t(bytes[i]), 0, 0);
            y += h;
        }
        const std::pair<uint8_t, const char*> styled[] = {
            {kStyleBold, "Bold: The quick brown fox jumps, mwm #=# 0123"},
            {kStyleUnderline, "Underline: The quick brown fox, gjpqy_"},
            {kStyleBold | kStyleUnderline, "Both: The quick brown fox, gjpqy_"},
        };
        for (auto [style, line] : styled) {
            for (int i = 0; line[i] && (i + 1) * w <= text.width(); ++i)
                DrawCell(text, *f, i * w, y, uint8_t(line[i]), style, 0);
            y += h;
        }
        save(text, QStringLiteral("/tmp/font_%1_text.png"));
    }
}

// The same grid for the stand-in used when the console fonts are missing:
// /tmp/font_fallback_9.png and so on.
TEST(FontSample, DISABLED_WriteFallbackPngs) {
    test::EnsureGuiApp();
    for (int pt : {9, 12, 14}) {
        auto f = MakeTerminalFontFrom("/nonexistent-font-dir", pt, kCharsetOem);
        const int w = f->TextWidth('A', 0), h = f->Height();
        QImage grid(2 * 16 * w + 8, 16 * h, QImage::Format_RGB32);
        grid.fill(Qt::black);
        for (int style = 0; style < 2; ++style)
            for (int ch = 0; ch < 256; ++ch)
                DrawCell(grid, *f, style * (16 * w + 8) + (ch % 16) * w, (ch / 16) * h, uint8_t(ch), uint8_t(style),
                         ((ch % 16 + ch / 16) % 2) ? 40 : 0);
        const int scale = pt == 9 ? 3 : 2;
        ASSERT_TRUE(
            grid.scaled(grid.width() * scale, grid.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(QStringLiteral("/tmp/font_fallback_%1.png").arg(pt)));
    }
}

}  // namespace
}  // namespace vex

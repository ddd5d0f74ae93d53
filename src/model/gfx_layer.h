// The graphics layer: a bitmap of 80 x 24 cells over the text layer,
// black being its transparent colour, hidden until a graphics command shows it.
// It also keeps the drawing state that persists between commands. GUI thread
// only; drawn by the operations of gfx_draw.h.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace vex {

constexpr uint32_t kGfxBlack = 0xFF000000u;
constexpr uint32_t kGfxRed = 0xFFFF0000u;

class GfxLayer {
public:
    // A new black bitmap of the given pixel size; the drawing state is kept.
    void SetUp(int width, int height) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.fill(kGfxBlack);
    }

    int Width() const { return image.width(); }
    int Height() const { return image.height(); }
    // Callers check the bounds first.
    uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(image.scanLine(y)); }
    const uint32_t* Row(int y) const { return reinterpret_cast<const uint32_t*>(image.constScanLine(y)); }

    QImage image;
    bool Visible = false;

    // Drawing state, as 0xFFRRGGBB.
    uint32_t PenColor = kGfxRed;
    int32_t PenWidth = 1;  // 0 draws one pixel wide, like 1
    uint32_t BrushColor = kGfxBlack;
    int32_t PenX = 0, PenY = 0;

    // The locale's decimal separator, for the arguments of graphics commands.
    char DecimalPoint = '.';

    // Seed stack of the scanline fill, kept so a fill does not allocate
    // once it has grown to the layer's needs.
    std::vector<uint32_t> FillStack;
};

}  // namespace vex

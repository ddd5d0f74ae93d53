/*
 * Overlays graphics pixels on a 32-bit RGB copy of the text image, within the area both share.
 */
#include "graphics/compose.h"

#include <algorithm>

namespace vex {

QImage ComposeLayers(const QImage& text, const GfxLayer& gfx) {
    QImage out = text.convertToFormat(QImage::Format_RGB32);
    if (!gfx.Visible || gfx.image.isNull()) return out;
    const int w = std::min(out.width(), gfx.Width());
    const int h = std::min(out.height(), gfx.Height());
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = gfx.Row(y);
        uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
        // The top byte is ignored, so 0xFF000000 counts as black too.
        for (int x = 0; x < w; ++x)
            if ((src[x] & 0x00FFFFFFu) != 0) dst[x] = src[x];
    }
    return out;
}

}  // namespace vex

// Rectangle clipping shared by the drawing operations of the graphics layer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/gfx_layer.h"

namespace vex {

// Pixels x1..x2 by y1..y2, both ends included, all on the bitmap.
struct PixelRect {
    int x1, y1, x2, y2;
};

// The rectangle with corners (x1, y1) and (x2, y2), both included and in
// either order, clipped to the bitmap; false when nothing of it is on it.
// Worked in 64 bits: x2 + 1 of a full-layer clear must not wrap.
inline bool ClipRect(const GfxLayer& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelRect& out) {
    int64_t l = std::max<int64_t>(std::min(x1, x2), 0);
    int64_t r = std::min<int64_t>(std::max(x1, x2), g.Width() - 1);
    int64_t t = std::max<int64_t>(std::min(y1, y2), 0);
    int64_t b = std::min<int64_t>(std::max(y1, y2), g.Height() - 1);
    if (l > r || t > b) return false;
    out = PixelRect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
    return true;
}

}  // namespace vex

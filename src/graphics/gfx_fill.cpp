#include <cstdint>

#include "graphics/gfx_draw.h"

namespace vex {

// A scanline border fill: each popped seed grows into the whole run of its
// row that is free of the pen colour, the run is painted, and the free runs
// touching it from above and below become seeds. Painted pixels take the pen
// colour, which is the border, so no pixel is painted twice and the work is
// linear in the area painted. Only horizontal and vertical neighbours join,
// so a diagonal outline holds.
void GfxFill(GfxLayer& g, int32_t x, int32_t y) {
    const int w = g.Width(), h = g.Height();
    const uint32_t border = g.PenColor;
    if (x < 0 || y < 0 || x >= w || y >= h || g.Row(y)[x] == border) return;
    g.BrushColor = g.PenColor;
    const uint32_t brush = g.BrushColor;

    std::vector<uint32_t>& stack = g.FillStack;
    stack.clear();
    auto push = [&](int px, int py) {
        stack.push_back(static_cast<uint32_t>(py) * static_cast<uint32_t>(w) + static_cast<uint32_t>(px));
    };
    auto scan = [&](const uint32_t* row, int l, int r, int py) {
        for (int i = l; i <= r;) {
            if (row[i] == border) {
                ++i;
                continue;
            }
            push(i, py);
            while (i <= r && row[i] != border) ++i;
        }
    };
    push(x, y);
    while (!stack.empty()) {
        uint32_t seed = stack.back();
        stack.pop_back();
        const int sx = static_cast<int>(seed % static_cast<uint32_t>(w));
        const int sy = static_cast<int>(seed / static_cast<uint32_t>(w));
        uint32_t* row = g.Row(sy);
        if (row[sx] == border) continue;
        int l = sx, r = sx;
        while (l > 0 && row[l - 1] != border) --l;
        while (r < w - 1 && row[r + 1] != border) ++r;
        for (int i = l; i <= r; ++i) row[i] = brush;
        if (sy > 0) scan(g.Row(sy - 1), l, r, sy - 1);
        if (sy < h - 1) scan(g.Row(sy + 1), l, r, sy + 1);
    }
    g.BrushColor = kGfxBlack;
}

}  // namespace vex

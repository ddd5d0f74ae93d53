#include "graphics/gfx_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/gfx_geometry.h"

namespace vex {

namespace {

// A GCC and clang extension; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef __int128 Int128;

void FillSpan(GfxLayer& g, const PixelRect& r, uint32_t colour) {
    for (int y = r.y1; y <= r.y2; ++y) std::fill(g.Row(y) + r.x1, g.Row(y) + r.x2 + 1, colour);
}

// A one-pixel line from (x1, y1) up to (x2, y2), end excluded. The minor
// coordinate of step i is i * minor / major rounded half up, worked out in
// wide integers, so the pixels are those of the whole line however far its
// ends lie; only the steps whose major coordinate falls on the bitmap are taken.
void ThinLine(GfxLayer& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    int64_t dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    int64_t a0 = xMajor ? x1 : y1, b0 = xMajor ? y1 : x1;
    int64_t da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    const int64_t aLimit = xMajor ? g.Width() : g.Height();
    const int64_t bLimit = xMajor ? g.Height() : g.Width();
    const int64_t sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;
    const int64_t n = std::llabs(da), m = std::llabs(db);

    // Steps i in [0, n) whose major coordinate a0 + sa * i lies in [0, aLimit).
    int64_t lo = 0, hi = n - 1;
    if (sa > 0) {
        lo = std::max(lo, -a0);
        hi = std::min(hi, aLimit - 1 - a0);
    } else {
        lo = std::max(lo, a0 - (aLimit - 1));
        hi = std::min(hi, a0);
    }
    if (lo > hi) return;

    const int64_t twoN = 2 * n, twoM = 2 * m;
    Int128 num = static_cast<Int128>(2) * lo * m + n;
    int64_t q = static_cast<int64_t>(num / twoN);
    int64_t err = static_cast<int64_t>(num % twoN);
    const uint32_t colour = g.PenColor;
    for (int64_t i = lo; i <= hi; ++i) {
        int64_t a = a0 + sa * i;
        int64_t b = b0 + sb * q;
        if (b >= 0 && b < bLimit) {
            if (xMajor)
                g.Row(static_cast<int>(b))[a] = colour;
            else
                g.Row(static_cast<int>(a))[b] = colour;
        }
        err += twoM;
        if (err >= twoN) {
            err -= twoN;
            ++q;
        }
    }
}

// The x interval (closed) where row y meets a disc; false if it misses.
bool DiscRow(double cx, double cy, double r, double y, double& lo, double& hi) {
    double d = y - cy;
    if (std::fabs(d) > r) return false;
    double h = std::sqrt(r * r - d * d);
    lo = cx - h;
    hi = cx + h;
    return true;
}

// Solves lo <= c * X + k <= hi for X; false if no X does.
bool Slab(double c, double k, double lo, double hi, double& xlo, double& xhi) {
    if (std::fabs(c) < 1e-12) {
        if (k < lo || k > hi) return false;
        xlo = -HUGE_VAL;
        xhi = HUGE_VAL;
        return true;
    }
    double p = (lo - k) / c, q = (hi - k) / c;
    xlo = std::min(p, q);
    xhi = std::max(p, q);
    return true;
}

// A pen wider than one pixel: every pixel within half the pen width of the
// segment (round ends). The stroke is convex, so each row meets it in one
// interval, found from the two end discs and the band between them; the work
// is one interval per row plus the pixels painted. Even widths are sampled
// half a pixel off-centre so that a pen of width w paints w rows, not w + 1.
void WideLine(GfxLayer& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t width) {
    const double r = width / 2.0;
    const double shift = (width % 2 == 0) ? -0.5 : 0.0;
    const double rr = (width % 2 == 0) ? r * (1.0 - 1e-12) - 1e-9 : r;
    const double ax = x1 + shift, ay = y1 + shift, bx = x2 + shift, by = y2 + shift;
    const double ex = bx - ax, ey = by - ay;
    const double len = std::hypot(ex, ey);
    const double ux = len > 0 ? ex / len : 0, uy = len > 0 ? ey / len : 0;

    const double top = std::max(0.0, std::ceil(std::min(ay, by) - rr));
    const double bottom = std::min(g.Height() - 1.0, std::floor(std::max(ay, by) + rr));
    const uint32_t colour = g.PenColor;
    for (double yd = top; yd <= bottom; yd += 1.0) {
        double lo = HUGE_VAL, hi = -HUGE_VAL, l, h;
        if (DiscRow(ax, ay, rr, yd, l, h)) lo = std::min(lo, l), hi = std::max(hi, h);
        if (DiscRow(bx, by, rr, yd, l, h)) lo = std::min(lo, l), hi = std::max(hi, h);
        if (len > 0) {
            const double dy = yd - ay;
            double tl, th, sl, sh;
            // Along the segment: 0 <= t <= len; across it: |s| <= r.
            if (Slab(ux, dy * uy, 0, len, tl, th) && Slab(-uy, dy * ux, -rr, rr, sl, sh)) {
                double bl = std::max(tl, sl), bh = std::min(th, sh);
                if (bl <= bh) lo = std::min(lo, bl + ax), hi = std::max(hi, bh + ax);
            }
        }
        if (lo > hi) continue;
        double cl = std::max(0.0, std::ceil(lo));
        double ch = std::min(g.Width() - 1.0, std::floor(hi));
        if (cl > ch) continue;
        uint32_t* row = g.Row(static_cast<int>(yd));
        std::fill(row + static_cast<int>(cl), row + static_cast<int>(ch) + 1, colour);
    }
}

void StrokeLine(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (g.PenWidth <= 1)
        ThinLine(g, x1, y1, x2, y2);
    else
        WideLine(g, x1, y1, x2, y2, g.PenWidth);
}

}  // namespace

int GfxWidth(const GfxLayer& g) { return g.Width(); }
int GfxHeight(const GfxLayer& g) { return g.Height(); }

void GfxClear(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    g.BrushColor = kGfxBlack;
    PixelRect r;
    if (ClipRect(g, x1, y1, x2, y2, r)) FillSpan(g, r, g.BrushColor);
}

void GfxLine(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StrokeLine(g, x1, y1, x2, y2);
    g.PenX = x2;
    g.PenY = y2;
}

void GfxPlot(GfxLayer& g, int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < g.Width() && y < g.Height()) g.Row(y)[x] = g.PenColor;
}

void GfxInk(GfxLayer& g, int32_t r, int32_t gr, int32_t b, int32_t width) {
    auto channel = [](int32_t v) { return static_cast<uint32_t>(std::clamp<int32_t>(v, 0, 255)); };
    g.PenColor = 0xFF000000u | (channel(r) << 16) | (channel(gr) << 8) | channel(b);
    if (width >= 0) g.PenWidth = width;
}

void GfxMoveTo(GfxLayer& g, int32_t x, int32_t y) {
    g.PenX = x;
    g.PenY = y;
}

void GfxDrawTo(GfxLayer& g, int32_t x, int32_t y) { GfxLine(g, g.PenX, g.PenY, x, y); }

void GfxScroll(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    g.BrushColor = kGfxBlack;
    const int64_t left = std::min(x1, x2), right = std::max(x1, x2);
    const int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    PixelRect r;
    if (!ClipRect(g, x1, y1, x2, y2, r)) return;
    // A shift as large as the rectangle leaves nothing of it in place.
    if (std::llabs(int64_t{dx}) > right - left || std::llabs(int64_t{dy}) > bottom - top) {
        FillSpan(g, r, g.BrushColor);
        return;
    }
    // Every destination pixel takes the pixel dx, dy before it, or black when
    // that lies outside the rectangle or the bitmap. Rows are walked away from
    // the direction of the shift and moved with memmove, so each source row is
    // read before it is overwritten: the result of a copy through a buffer.
    const int w = r.x2 - r.x1 + 1;
    // Destination columns whose source column is inside the clipped rectangle.
    const int cFrom = static_cast<int>(std::max<int64_t>(r.x1, int64_t{r.x1} + dx));
    const int cTo = static_cast<int>(std::min<int64_t>(r.x2, int64_t{r.x2} + dx));
    auto moveRow = [&](int y) {
        uint32_t* dst = g.Row(y);
        int64_t sy = int64_t{y} - dy;
        if (sy < r.y1 || sy > r.y2 || cFrom > cTo) {
            std::fill(dst + r.x1, dst + r.x1 + w, g.BrushColor);
            return;
        }
        const uint32_t* src = g.Row(static_cast<int>(sy));
        std::memmove(dst + cFrom, src + (cFrom - dx), static_cast<size_t>(cTo - cFrom + 1) * sizeof(uint32_t));
        std::fill(dst + r.x1, dst + cFrom, g.BrushColor);
        std::fill(dst + cTo + 1, dst + r.x2 + 1, g.BrushColor);
    };
    if (dy > 0)
        for (int y = r.y2; y >= r.y1; --y) moveRow(y);
    else
        for (int y = r.y1; y <= r.y2; ++y) moveRow(y);
}

}  // namespace vex

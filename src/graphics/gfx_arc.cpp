#include <algorithm>
#include <cmath>

#include "graphics/gfx_draw.h"

namespace vex {

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

struct Vec {
    int64_t x, y;  // y grows upward here, so counter-clockwise is positive
};
int64_t Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
int64_t Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// The part of the plane swept counter-clockwise from ray s to ray e, both
// from the centre; all of it when the two rays coincide.
class Sector {
public:
    Sector(Vec s, Vec e) : s_(s), e_(e) {
        int64_t c = Cross(s, e);
        full_ = c == 0 && Dot(s, e) > 0;
        narrow_ = c > 0;
    }
    bool Full() const { return full_; }
    bool Narrow() const { return narrow_; }
    Vec Start() const { return s_; }
    Vec End() const { return e_; }
    // Up to a half turn: on the inner side of both rays. More: everything
    // but the open sector from e back to s.
    bool Contains(Vec v) const {
        if (full_) return true;
        const int64_t c1 = Cross(s_, v), c2 = Cross(v, e_);
        return narrow_ ? (c1 >= 0 && c2 >= 0) : (c1 >= 0 || c2 >= 0);
    }

private:
    Vec s_, e_;
    bool full_ = false, narrow_ = false;
};

struct Ellipse {
    double cx, cy, a, b;  // exact centre and semi-axes of the box
    int64_t rayX, rayY;   // the truncated centre the rays start from
};

class ArcPainter {
public:
    ArcPainter(GfxLayer& g, const Ellipse& e, const Sector& s) : g_(g), e_(e), s_(s) {}

    // Plots (x, y) rounded to the nearest pixel if it is on the bitmap and in the sector.
    void Plot(double x, double y) {
        double px = std::floor(x + 0.5), py = std::floor(y + 0.5);
        if (px < 0 || py < 0 || px >= g_.Width() || py >= g_.Height()) return;
        PlotPixel(static_cast<int>(px), static_cast<int>(py));
    }
    // Pixels x1..x2 of row y, all on the bitmap, where they are in the sector.
    // Along a row both cross products change by a constant per pixel.
    void PlotRun(int x1, int x2, int y) {
        uint32_t* row = g_.Row(y);
        const uint32_t colour = g_.PenColor;
        if (s_.Full()) {
            std::fill(row + x1, row + x2 + 1, colour);
            return;
        }
        const Vec v{x1 - e_.rayX, e_.rayY - y};
        int64_t c1 = Cross(s_.Start(), v), c2 = Cross(v, s_.End());
        const int64_t d1 = -s_.Start().y, d2 = s_.End().y;
        const bool narrow = s_.Narrow();
        for (int x = x1; x <= x2; ++x, c1 += d1, c2 += d2)
            if (narrow ? (c1 >= 0 && c2 >= 0) : (c1 >= 0 || c2 >= 0)) row[x] = colour;
    }
    void PlotPixel(int x, int y) {
        Vec v{x - e_.rayX, e_.rayY - y};
        if (s_.Contains(v)) g_.Row(y)[x] = g_.PenColor;
    }

private:
    GfxLayer& g_;
    const Ellipse& e_;
    const Sector& s_;
};

// A box under three pixels across has no inside: the curve runs through
// or touches every pixel of it (a half-pixel semi-axis puts the ends on the
// edge between two pixels, which belongs to both), so the whole box is the
// outline. The passes of ThinEllipse would lose it: every column and row they
// visit there is an end of the curve, where the other pass is meant to plot.
bool HasNoInside(const Ellipse& e) { return e.a < 1 || e.b < 1; }

void SolidBox(GfxLayer& g, const Ellipse& e, ArcPainter& p) {
    // The box's edges: cx - a and the like are the corners' own integers.
    const double left = std::max(0.0, e.cx - e.a), right = std::min(g.Width() - 1.0, e.cx + e.a);
    const double top = std::max(0.0, e.cy - e.b), bottom = std::min(g.Height() - 1.0, e.cy + e.b);
    if (left > right) return;
    for (double y = top; y <= bottom; y += 1.0)
        p.PlotRun(static_cast<int>(left), static_cast<int>(right), static_cast<int>(y));
}

// A one-pixel outline of an ellipse with both semi-axes at least 1: where the
// curve is flat, one pixel per bitmap column it crosses; where it is steep,
// one per row. The two passes overlap around the diagonals so that the
// outline has no gap. Only the bitmap's columns and rows are visited, however
// large the ellipse.
void ThinEllipse(GfxLayer& g, const Ellipse& e, ArcPainter& p) {
    const double a2 = e.a * e.a, b2 = e.b * e.b;
    {  // flat parts, column by column
        const double from = std::max(0.0, std::ceil(e.cx - e.a));
        const double to = std::min(g.Width() - 1.0, std::floor(e.cx + e.a));
        for (double x = from; x <= to; x += 1.0) {
            const double dx = x - e.cx, t = std::clamp(dx / e.a, -1.0, 1.0);
            const double h = e.b * std::sqrt(1.0 - t * t);
            if (b2 * std::fabs(dx) > 2.0 * a2 * h) continue;
            p.Plot(x, e.cy - h);
            p.Plot(x, e.cy + h);
        }
    }
    {  // steep parts, row by row
        const double from = std::max(0.0, std::ceil(e.cy - e.b));
        const double to = std::min(g.Height() - 1.0, std::floor(e.cy + e.b));
        for (double y = from; y <= to; y += 1.0) {
            const double dy = y - e.cy, t = std::clamp(dy / e.b, -1.0, 1.0);
            const double w = e.a * std::sqrt(1.0 - t * t);
            if (a2 * std::fabs(dy) > 2.0 * b2 * w) continue;
            p.Plot(e.cx - w, y);
            p.Plot(e.cx + w, y);
        }
    }
}

// A wider pen: the ring between the ellipses half a pen width outside and
// inside the curve, row by row, limited to the bitmap.
void WideEllipse(GfxLayer& g, const Ellipse& e, double r, ArcPainter& p) {
    const double oa = e.a + r, ob = e.b + r;
    const double ia = e.a - r, ib = e.b - r;
    const bool hollow = ia > 0 && ib > 0;
    const double top = std::max(0.0, std::ceil(e.cy - ob));
    const double bottom = std::min(g.Height() - 1.0, std::floor(e.cy + ob));
    const double right = g.Width() - 1.0;
    auto run = [&](double lo, double hi, int y) {
        lo = std::max(0.0, std::ceil(lo));
        hi = std::min(right, std::floor(hi));
        if (lo <= hi) p.PlotRun(static_cast<int>(lo), static_cast<int>(hi), y);
    };
    for (double y = top; y <= bottom; y += 1.0) {
        const double dy = y - e.cy;
        const double to = std::clamp(dy / ob, -1.0, 1.0);
        const double outer = oa * std::sqrt(1.0 - to * to);
        const int row = static_cast<int>(y);
        if (hollow && std::fabs(dy) < ib) {
            const double ti = dy / ib;
            const double inner = ia * std::sqrt(1.0 - ti * ti);
            run(e.cx - outer, e.cx - inner, row);
            run(e.cx + inner, e.cx + outer, row);
        } else {
            run(e.cx - outer, e.cx + outer, row);
        }
    }
}

}  // namespace

ArcOffset GfxArcOffset(float degrees) {
    // The angle is rounded to single precision before its sine and cosine.
    const float u = static_cast<float>(static_cast<long double>(degrees) * kPi / 180.0L - kPi / 2.0L);
    return ArcOffset{static_cast<int32_t>(std::trunc(1000.0L * std::cos(static_cast<long double>(u)))),
                     static_cast<int32_t>(std::trunc(1000.0L * std::sin(static_cast<long double>(u))))};
}

void GfxArc(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float a, float b) {
    Ellipse e;
    e.cx = (double(x1) + double(x2)) / 2.0;
    e.cy = (double(y1) + double(y2)) / 2.0;
    e.a = std::fabs(double(x2) - double(x1)) / 2.0;
    e.b = std::fabs(double(y2) - double(y1)) / 2.0;
    // In 64 bits: the sum of two far corners does not fit 32.
    e.rayX = (int64_t{x1} + x2) / 2;
    e.rayY = (int64_t{y1} + y2) / 2;
    // The arc starts on the ray toward direction b and runs counter-clockwise
    // to the ray toward direction a; rays are taken in y-up terms.
    const ArcOffset start = GfxArcOffset(b), end = GfxArcOffset(a);
    const Sector sector(Vec{start.x, -int64_t{start.y}}, Vec{end.x, -int64_t{end.y}});
    ArcPainter painter(g, e, sector);
    if (g.PenWidth > 1)
        WideEllipse(g, e, g.PenWidth / 2.0, painter);
    else if (HasNoInside(e))
        SolidBox(g, e, painter);
    else
        ThinEllipse(g, e, painter);
}

}  // namespace vex

// The drawing operations of the graphics layer, one per graphics command.
// Called by the graphics command interpreter on the GUI thread. Coordinates
// are pixels from the top-left corner, any signed 32-bit value; whatever
// falls outside the bitmap is clipped, and every operation does work bounded
// by the size of the bitmap, whatever its arguments.
//
// Rectangles (GfxClear, GfxScroll) are given by two corners, both included,
// in either order: a corner left of or above the other is simply the other end.
#pragma once

#include <cstdint>

#include "model/gfx_layer.h"

namespace vex {

int GfxWidth(const GfxLayer& g);
int GfxHeight(const GfxLayer& g);

// Blackens columns x1..x2 of rows y1..y2; the brush is left black.
void GfxClear(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A line up to, but not including, (x2, y2) with a one-pixel pen; a wider pen
// paints every pixel within half its width of the segment. The pen position
// is left at (x2, y2).
void GfxLine(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The arc of the ellipse inscribed in the box, clockwise on the screen from
// direction a to direction b in degrees (0 up, 90 right); the whole ellipse
// when both directions give the same point. A box under three pixels wide or
// high is all outline: its pixels in the arc's sector are drawn.
void GfxArc(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float a, float b);
void GfxPlot(GfxLayer& g, int32_t x, int32_t y);
// Colour channels are clamped into 0..255; a negative width keeps the width.
void GfxInk(GfxLayer& g, int32_t r, int32_t gr, int32_t b, int32_t width);
// Paints the pen colour over the 4-connected area around (x, y) that pixels
// of the pen colour bound; nothing when (x, y) is outside or has that colour.
void GfxFill(GfxLayer& g, int32_t x, int32_t y);
void GfxMoveTo(GfxLayer& g, int32_t x, int32_t y);
void GfxDrawTo(GfxLayer& g, int32_t x, int32_t y);
// Shifts the rectangle's content by (dx, dy), as if copied through a buffer;
// what is uncovered, and what would come from outside the bitmap, turns black.
void GfxScroll(GfxLayer& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy);

// The radial offset of a direction in degrees, as the arc computes its start
// and end points from the centre: 1000 pixels long, truncated toward zero.
struct ArcOffset {
    int32_t x, y;
};
ArcOffset GfxArcOffset(float degrees);

}  // namespace vex

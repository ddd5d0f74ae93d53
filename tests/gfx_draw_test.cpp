// Pixel tests of the drawing operations on a small layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "graphics/gfx_draw.h"

namespace vex::test {
namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;

using Points = std::set<std::pair<int, int>>;

class GfxDraw : public ::testing::Test {
protected:
    void SetUp() override { g.SetUp(64, 48); }
    uint32_t At(int x, int y) const { return g.Row(y)[x]; }
    // Every pixel that is not black.
    Points Painted() const {
        Points p;
        for (int y = 0; y < g.Height(); ++y)
            for (int x = 0; x < g.Width(); ++x)
                if (At(x, y) != kGfxBlack) p.insert({x, y});
        return p;
    }
    void FillAll(uint32_t c) { g.image.fill(c); }
    GfxLayer g;
};

TEST_F(GfxDraw, ClearBlackensBothCornersInEitherOrder) {
    FillAll(kBlue);
    GfxClear(g, 5, 5, 5, 5);
    EXPECT_EQ(At(5, 5), kGfxBlack);
    EXPECT_EQ(At(4, 5), kBlue);
    EXPECT_EQ(At(6, 5), kBlue);
    EXPECT_EQ(At(5, 6), kBlue);

    // Corners given right-to-left and bottom-to-top make the same rectangle.
    FillAll(kBlue);
    GfxClear(g, 20, 12, 10, 2);
    GfxLayer ref;
    ref.SetUp(64, 48);
    ref.image.fill(kBlue);
    GfxClear(ref, 10, 2, 20, 12);
    EXPECT_EQ(g.image, ref.image);
    EXPECT_EQ(At(10, 2), kGfxBlack);
    EXPECT_EQ(At(20, 12), kGfxBlack);
    EXPECT_EQ(At(21, 12), kBlue);

    // A full clear passes width and height; far corners are clipped, not wrapped.
    FillAll(kBlue);
    GfxClear(g, 0, 0, GfxWidth(g), GfxHeight(g));
    EXPECT_TRUE(Painted().empty());
    FillAll(kBlue);
    GfxClear(g, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(Painted().empty());
    EXPECT_EQ(g.BrushColor, kGfxBlack);
}

TEST_F(GfxDraw, OnePixelLineLeavesOutItsEndPoint) {
    GfxLine(g, 2, 3, 8, 3);
    EXPECT_EQ(Painted(), (Points{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}));
    EXPECT_EQ(g.PenX, 8);
    EXPECT_EQ(g.PenY, 3);

    GfxClear(g, 0, 0, 64, 48);
    GfxLine(g, 5, 9, 0, 4);  // up and to the left
    EXPECT_EQ(Painted(), (Points{{5, 9}, {4, 8}, {3, 7}, {2, 6}, {1, 5}}));

    GfxClear(g, 0, 0, 64, 48);
    GfxLine(g, 10, 10, 10, 10);
    EXPECT_TRUE(Painted().empty()) << "a line from a point to itself draws nothing";
    GfxPlot(g, 10, 10);
    EXPECT_EQ(Painted(), (Points{{10, 10}}));
}

TEST_F(GfxDraw, DrawToContinuesFromThePenPosition) {
    GfxMoveTo(g, 1, 1);
    EXPECT_TRUE(Painted().empty());
    GfxDrawTo(g, 4, 1);
    GfxDrawTo(g, 4, 4);
    // The corner (4, 1) is drawn by the second line; the last end (4, 4) is not.
    EXPECT_EQ(Painted(), (Points{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
    EXPECT_EQ(g.PenX, 4);
    EXPECT_EQ(g.PenY, 4);
}

// A line with far ends paints, on the layer, exactly the pixels that
// stepping the whole line would give.
TEST_F(GfxDraw, FarLineIsClippedWithoutMovingItsPixels) {
    struct Case {
        int32_t x1, y1, x2, y2;
    } cases[] = {{-3000, -130, 3000, 170}, {40, -5000, -20, 7000}, {-777, 790, 1234, -1200}};
    for (const Case& c : cases) {
        GfxClear(g, 0, 0, 64, 48);
        GfxLine(g, c.x1, c.y1, c.x2, c.y2);
        Points want;
        int64_t dx = int64_t{c.x2} - c.x1, dy = int64_t{c.y2} - c.y1;
        bool xMajor = std::llabs(dx) >= std::llabs(dy);
        int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy), m = xMajor ? std::llabs(dy) : std::llabs(dx);
        for (int64_t i = 0; i < n; ++i) {
            int64_t q = (2 * i * m + n) / (2 * n);
            int64_t x = xMajor ? c.x1 + (dx < 0 ? -i : i) : c.x1 + (dx < 0 ? -q : q);
            int64_t y = xMajor ? c.y1 + (dy < 0 ? -q : q) : c.y1 + (dy < 0 ? -i : i);
            if (x >= 0 && y >= 0 && x < 64 && y < 48) want.insert({int(x), int(y)});
        }
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(Painted(), want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }

    GfxClear(g, 0, 0, 64, 48);
    GfxLine(g, INT_MIN, 10, INT_MAX, 10);
    Points row;
    for (int x = 0; x < 64; ++x) row.insert({x, 10});
    EXPECT_EQ(Painted(), row);
}

TEST_F(GfxDraw, WiderPensDrawWiderLinesWithRoundEnds) {
    struct Case {
        int32_t width;
        int rows;  // rows a horizontal line covers
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 7}};
    for (const Case& c : cases) {
        GfxClear(g, 0, 0, 64, 48);
        GfxInk(g, 255, 0, 0, c.width);
        GfxLine(g, 10, 20, 40, 20);
        int rows = 0;
        for (int y = 0; y < 48; ++y) rows += At(25, y) != kGfxBlack;
        EXPECT_EQ(rows, c.rows) << "width " << c.width;
        if (c.width >= 3) {
            EXPECT_NE(At(40, 20), kGfxBlack) << "a wide pen covers its end point";
            EXPECT_NE(At(40 + (c.width - 1) / 2, 20), kGfxBlack);
            EXPECT_EQ(At(40 + c.width, 20), kGfxBlack);
        }
    }
}

TEST_F(GfxDraw, HugePenPaintsWhatItCoversAndNoMore) {
    GfxInk(g, 0, 255, 0, INT_MAX);
    GfxLine(g, 30, 20, 31, 21);
    EXPECT_EQ(Painted().size(), 64u * 48u);

    // A pen of about a billion pixels along a line a billion and a half away misses.
    GfxClear(g, 0, 0, 64, 48);
    GfxLine(g, INT_MIN, 1500000000, INT_MAX, 1500000000);
    EXPECT_TRUE(Painted().empty());
    // The same pen half a billion away covers everything.
    GfxLine(g, INT_MIN, 500000000, INT_MAX, 500000000);
    EXPECT_EQ(Painted().size(), 64u * 48u);
}

TEST_F(GfxDraw, PlotIgnoresPenWidthAndClips) {
    GfxInk(g, 0, 0, 255, 9);
    GfxPlot(g, 0, 0);
    GfxPlot(g, 63, 47);
    GfxPlot(g, -1, 5);
    GfxPlot(g, 64, 5);
    GfxPlot(g, 5, 48);
    GfxPlot(g, INT_MIN, INT_MAX);
    EXPECT_EQ(Painted(), (Points{{0, 0}, {63, 47}}));
    EXPECT_EQ(At(0, 0), kBlue);
}

TEST_F(GfxDraw, InkClampsChannelsAndKeepsWidthWhenNegative) {
    GfxInk(g, 300, -5, 128, 2);
    EXPECT_EQ(g.PenColor, 0xFFFF0080u);
    EXPECT_EQ(g.PenWidth, 2);
    GfxInk(g, 0, 0, 0, -1);
    EXPECT_EQ(g.PenColor, kGfxBlack);
    EXPECT_EQ(g.PenWidth, 2);
    GfxInk(g, INT_MAX, INT_MIN, 7, 0);
    EXPECT_EQ(g.PenColor, 0xFFFF0007u);
    EXPECT_EQ(g.PenWidth, 0);

    // A black pen erases.
    FillAll(kBlue);
    GfxInk(g, 0, 0, 0, -1);
    GfxLine(g, 0, 0, 10, 0);
    EXPECT_EQ(At(5, 0), kGfxBlack);
}

// The angle is rounded to single precision before the sine and cosine, and
// truncation then takes 999 where the exact offset would be 1000.
TEST(GfxArcOffset, DirectionsPointAsOnAClockFace) {
    struct Case {
        float degrees;
        int32_t x, y;
    } cases[] = {{0, 0, -999},   {90, 1000, 0},   {180, 0, 999},  {270, -999, 0},
                 {360, 0, -999}, {45, 707, -707}, {-90, -999, 0}, {30, 499, -866}};
    for (const Case& c : cases) {
        ArcOffset o = GfxArcOffset(c.degrees);
        EXPECT_EQ(o.x, c.x) << c.degrees;
        EXPECT_EQ(o.y, c.y) << c.degrees;
    }
}

TEST_F(GfxDraw, ArcRunsClockwiseFromFirstToSecondDirection) {
    // Circle of radius 20 about (30, 24).
    GfxArc(g, 10, 4, 50, 44, 0, 90);
    Points upperRight = Painted();
    ASSERT_FALSE(upperRight.empty());
    for (auto [x, y] : upperRight) EXPECT_TRUE(x >= 30 && y <= 24) << x << "," << y;
    EXPECT_TRUE(upperRight.count({30, 4})) << "top end";
    EXPECT_TRUE(upperRight.count({50, 24})) << "right end";
    EXPECT_TRUE(upperRight.count({44, 10}) || upperRight.count({44, 9}) || upperRight.count({45, 10})) << "the middle";

    GfxClear(g, 0, 0, 64, 48);
    GfxArc(g, 10, 4, 50, 44, 90, 0);
    Points rest = Painted();
    for (auto [x, y] : rest) EXPECT_FALSE(x > 30 && y < 24) << x << "," << y;
    EXPECT_TRUE(rest.count({10, 24}));
    EXPECT_TRUE(rest.count({30, 44}));
    EXPECT_GT(rest.size(), 2 * upperRight.size());

    // Same direction twice: the whole circle, symmetric about its centre.
    for (auto [a, b] : {std::pair{0.f, 0.f}, std::pair{0.f, 360.f}, std::pair{123.f, 123.f}}) {
        GfxClear(g, 0, 0, 64, 48);
        GfxArc(g, 10, 4, 50, 44, a, b);
        Points all = Painted();
        for (auto [x, y] : all) EXPECT_TRUE(all.count({60 - x, 48 - y})) << a << "," << b << ": " << x << "," << y;
        EXPECT_TRUE(all.count({30, 4}) && all.count({50, 24}) && all.count({30, 44}) && all.count({10, 24}));
    }
    EXPECT_EQ(g.PenX, 0) << "an arc leaves the pen where it was";
}

TEST_F(GfxDraw, EllipseOutlinesHoldAFill) {
    struct Box {
        int x1, y1, x2, y2;
    } boxes[] = {{3, 3, 60, 30}, {20, 20, 26, 26}, {10, 10, 50, 16}, {30, 2, 36, 45}, {7, 3, 40, 30}, {1, 1, 62, 46}};
    for (const Box& b : boxes) {
        GfxClear(g, 0, 0, 64, 48);
        GfxArc(g, b.x1, b.y1, b.x2, b.y2, 0, 0);
        const int cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
        ASSERT_NE(At(cx, cy), g.PenColor);
        GfxFill(g, cx, cy);
        EXPECT_EQ(At(cx, cy), g.PenColor);
        EXPECT_EQ(At(0, 0), kGfxBlack) << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2;
        EXPECT_EQ(At(63, 47), kGfxBlack) << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2;
    }
}

// Under three pixels wide or high the whole box is outline; from three up the
// curve has an inside (a 3 x 3 circle is the four pixels around its centre).
TEST_F(GfxDraw, TinyEllipsesDrawThePixelsTheirOutlineCovers) {
    auto box = [](int x1, int y1, int x2, int y2) {
        Points p;
        for (int y = std::max(0, std::min(y1, y2)); y <= std::min(47, std::max(y1, y2)); ++y)
            for (int x = std::max(0, std::min(x1, x2)); x <= std::min(63, std::max(x1, x2)); ++x) p.insert({x, y});
        return p;
    };
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        float a, b;
        Points expected;
    } cases[] = {
        {"1x1", 5, 5, 5, 5, 0, 0, {{5, 5}}},
        {"1x4", 5, 5, 5, 8, 0, 0, box(5, 5, 5, 8)},
        {"4x1", 5, 5, 8, 5, 0, 0, box(5, 5, 8, 5)},
        {"2x2", 5, 5, 6, 6, 0, 0, box(5, 5, 6, 6)},
        {"2x2 corners swapped", 6, 6, 5, 5, 0, 360, box(5, 5, 6, 6)},
        {"2x5", 5, 5, 6, 9, 0, 0, box(5, 5, 6, 9)},
        {"5x2", 5, 5, 9, 6, 0, 0, box(5, 5, 9, 6)},
        {"2xN past the layer's top", 0, -1000, 1, 3, 0, 0, box(0, 0, 1, 3)},
        {"1xN off the layer", 70, 0, 70, 40, 0, 0, {}},
        {"2x2, upper right quarter", 10, 10, 11, 11, 0, 90, {{10, 10}, {11, 10}}},
        {"3x3", 5, 5, 7, 7, 0, 0, {{6, 5}, {5, 6}, {7, 6}, {6, 7}}},
        {"3x5", 5, 5, 7, 9, 0, 0, {{6, 5}, {5, 6}, {7, 6}, {5, 7}, {7, 7}, {5, 8}, {7, 8}, {6, 9}}},
    };
    for (const Case& c : cases) {
        GfxClear(g, 0, 0, 64, 48);
        GfxArc(g, c.x1, c.y1, c.x2, c.y2, c.a, c.b);
        EXPECT_EQ(Painted(), c.expected) << c.what;
    }
}

TEST_F(GfxDraw, HugeArcDrawsOnlyItsVisiblePart) {
    // A circle of radius a billion touching the layer's left edge: near the
    // layer it is the column x = 0.
    GfxArc(g, 0, -1000000000, 2000000000, 1000000000, 0, 0);
    Points col;
    for (int y = 0; y < 48; ++y) col.insert({0, y});
    EXPECT_EQ(Painted(), col);
    // The three quarters away from the layer draw nothing on it.
    GfxClear(g, 0, 0, 64, 48);
    GfxArc(g, 0, -1000000000, 2000000000, 1000000000, 0, 180);
    EXPECT_TRUE(Painted().empty());
    GfxArc(g, -2000000000, -2000000000, 2000000000, 2000000000, 0, 0);
    EXPECT_TRUE(Painted().empty());
}

TEST_F(GfxDraw, WideArcIsARing) {
    GfxInk(g, 255, 0, 0, 5);
    GfxArc(g, 10, 4, 50, 44, 0, 0);
    int across = 0;
    for (int x = 30; x < 64; ++x) across += At(x, 24) != kGfxBlack;
    EXPECT_EQ(across, 5);
    EXPECT_NE(At(52, 24), kGfxBlack);
    EXPECT_NE(At(48, 24), kGfxBlack);
    EXPECT_EQ(At(30, 24), kGfxBlack) << "hollow";
}

TEST_F(GfxDraw, FillStopsAtDiagonalOutline) {
    // A diamond of one-pixel diagonal lines: only 4-connected neighbours join,
    // so a fill inside does not slip through its corners.
    GfxMoveTo(g, 30, 4);
    GfxDrawTo(g, 50, 24);
    GfxDrawTo(g, 30, 44);
    GfxDrawTo(g, 10, 24);
    GfxDrawTo(g, 30, 4);
    Points outline = Painted();
    GfxPlot(g, 30, 24);  // a pixel of another colour inside is painted over
    GfxInk(g, 0, 255, 0, 1);
    GfxPlot(g, 31, 24);
    GfxInk(g, 255, 0, 0, 1);
    GfxFill(g, 30, 20);
    Points painted = Painted();
    for (auto [x, y] : painted) EXPECT_LE(std::abs(x - 30) + std::abs(y - 24), 20) << x << "," << y;
    EXPECT_EQ(At(31, 24), kGfxRed);
    EXPECT_EQ(At(49, 24), kGfxRed);
    EXPECT_EQ(At(29, 43), kGfxRed);
    EXPECT_EQ(At(51, 24), kGfxBlack);
    EXPECT_EQ(At(0, 0), kGfxBlack);
    EXPECT_EQ(g.BrushColor, kGfxBlack);
}

TEST_F(GfxDraw, FillDoesNothingOnThePenColourOrOffTheLayer) {
    GfxLine(g, 0, 10, 64, 10);
    Points before = Painted();
    GfxFill(g, 5, 10);
    GfxFill(g, -1, 0);
    GfxFill(g, 0, 48);
    GfxFill(g, INT_MIN, INT_MAX);
    EXPECT_EQ(Painted(), before);

    // An open layer fills completely, and the fill takes the pen colour.
    GfxInk(g, 0, 0, 255, -1);
    GfxFill(g, 0, 0);
    EXPECT_EQ(Painted().size(), 64u * 48u);
    EXPECT_EQ(At(5, 10), kBlue) << "a line of another colour is no border";
}

// Each pixel of a pattern that tells every place apart.
uint32_t Pattern(int x, int y) { return 0xFF000000u | uint32_t(x + 1) << 8 | uint32_t(y + 1); }

class GfxScrollTest : public GfxDraw {
protected:
    void SetUp() override {
        g.SetUp(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) g.Row(y)[x] = Pattern(x, y);
    }
    // What a scroll of the rectangle should leave at (x, y).
    static uint32_t Expect(int x, int y, int x1, int y1, int x2, int y2, int dx, int dy) {
        if (x < x1 || x > x2 || y < y1 || y > y2) return Pattern(x, y);
        int sx = x - dx, sy = y - dy;
        if (sx < x1 || sx > x2 || sy < y1 || sy > y2) return kGfxBlack;
        return Pattern(sx, sy);
    }
};

TEST_F(GfxScrollTest, MovesContentAndBlackensTheUncoveredBands) {
    struct Case {
        int x1, y1, x2, y2, dx, dy;
    } cases[] = {{0, 0, 63, 47, 0, -12}, {0, 0, 63, 47, 0, 5},  {5, 6, 40, 30, 3, 0},   {5, 6, 40, 30, -7, 0},
                 {5, 6, 40, 30, 4, -2},  {5, 6, 40, 30, -3, 9}, {10, 10, 10, 10, 0, 0}, {5, 6, 40, 30, 35, 24}};
    for (const Case& c : cases) {
        SetUp();
        GfxScroll(g, c.x1, c.y1, c.x2, c.y2, c.dx, c.dy);
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) wrong += At(x, y) != Expect(x, y, c.x1, c.y1, c.x2, c.y2, c.dx, c.dy);
        EXPECT_EQ(wrong, 0) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " by " << c.dx << "," << c.dy;
    }
    // Scrolling the whole layer up by 12 on a 640 x 288 layer blackens rows 276..287.
    g.SetUp(640, 288);
    g.image.fill(kBlue);
    GfxScroll(g, 0, 0, 639, 287, 0, -12);
    for (int y = 0; y < 288; ++y) EXPECT_EQ(g.Row(y)[320], y >= 276 ? kGfxBlack : kBlue) << y;
}

TEST_F(GfxScrollTest, ShiftAsLargeAsTheRectangleLeavesItBlack) {
    for (auto [dx, dy] : {std::pair{36, 0}, std::pair{0, -25}, std::pair{INT_MIN, 0}, std::pair{1, INT_MAX}}) {
        SetUp();
        GfxScroll(g, 5, 6, 40, 30, dx, dy);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                bool inside = x >= 5 && x <= 40 && y >= 6 && y <= 30;
                ASSERT_EQ(At(x, y), inside ? kGfxBlack : Pattern(x, y)) << dx << "," << dy << " at " << x << "," << y;
            }
    }
}

TEST_F(GfxScrollTest, CornersInEitherOrderAndContentFromOffTheLayer) {
    GfxScroll(g, 40, 30, 5, 6, 4, -2);
    GfxLayer ref;
    ref.SetUp(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ref.Row(y)[x] = Pattern(x, y);
    GfxScroll(ref, 5, 6, 40, 30, 4, -2);
    EXPECT_EQ(g.image, ref.image);

    // A rectangle reaching past the right edge: what would come from beyond
    // the layer is black, not stale.
    SetUp();
    GfxScroll(g, 0, 0, 99, 47, -10, 0);
    EXPECT_EQ(At(0, 0), Pattern(10, 0));
    EXPECT_EQ(At(53, 7), Pattern(63, 7));
    EXPECT_EQ(At(54, 7), kGfxBlack);
    EXPECT_EQ(At(63, 47), kGfxBlack);
}

}  // namespace
}  // namespace vex::test

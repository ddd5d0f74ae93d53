// A cell font with glyphs a test can predict: the glyph of byte ch inks the
// pixels of its top row whose x is below ch % (width + 1), plus its whole left
// column when ch is odd (a space inks nothing); bold inks the bottom row too, underline the row above it.
#pragma once

#include <vector>

#include "base/terminal_types.h"
#include "render/cell_font.h"

namespace vex::test {

class FakeCellFont final : public CellFont {
public:
    FakeCellFont(int width, int height) : w_(width), h_(height) {
        masks_.resize(256 * 4);
        glyphs_.resize(256 * 4);
        for (int style = 0; style < 4; ++style) {
            for (int ch = 0; ch < 256; ++ch) {
                auto& m = masks_[style * 256 + ch];
                m.assign(static_cast<size_t>(w_ * h_), 0);
                for (int x = 0; ch != ' ' && x < ch % (w_ + 1) && x < w_; ++x) m[x] = 255;
                if (ch & 1)
                    for (int y = 0; y < h_; ++y) m[y * w_] = 255;
                if (style & kStyleBold)
                    for (int x = 0; x < w_; ++x) m[(h_ - 1) * w_ + x] = 255;
                if (style & kStyleUnderline)
                    for (int x = 0; x < w_; ++x) m[(h_ - 2) * w_ + x] = 255;
                glyphs_[style * 256 + ch] = Glyph{w_, h_, m.data()};
            }
        }
    }
    std::string Name() const override { return "Fake"; }
    int PointSize() const override { return 9; }
    uint8_t Charset() const override { return kCharsetOem; }
    int Height() const override { return h_; }
    const Glyph& GlyphFor(uint8_t ch, uint8_t style) override { return glyphs_[(style & 3) * 256 + ch]; }

private:
    int w_, h_;
    std::vector<std::vector<uint8_t>> masks_;
    std::vector<Glyph> glyphs_;
};

}  // namespace vex::test

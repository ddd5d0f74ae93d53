// The font of the character cells, as the text layer draws it: one coverage
// mask per byte and style. Bytes are in the font's character set: the OEM set
// (255) shows code page 437, the ANSI set (0) Windows-1252.
//
// Used on the GUI thread by the text layer (drawing, measuring) and by the
// font-size commands (cell size). Masks stay valid for the font's lifetime.
#pragma once

#include <cstdint>
#include <string>

#include "base/code_pages.h"

namespace vex {

struct Glyph {
    int width = 0;                      // advance and extent of the opaque text output, pixels
    int height = 0;                     // always the font's Height()
    const uint8_t* coverage = nullptr;  // width * height bytes, row-major; 0 background .. 255 ink
};

class CellFont {
public:
    virtual ~CellFont() = default;
    virtual std::string Name() const = 0;
    virtual int PointSize() const = 0;
    virtual uint8_t Charset() const = 0;
    virtual int Height() const = 0;
    // style is a set of kStyleBold and kStyleUnderline.
    virtual const Glyph& GlyphFor(uint8_t ch, uint8_t style) = 0;
    int TextWidth(uint8_t ch, uint8_t style) { return GlyphFor(ch, style).width; }
};

}  // namespace vex

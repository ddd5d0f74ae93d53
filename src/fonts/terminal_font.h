// The built-in terminal font "Terminal" in the OEM character set, at its three sizes:
// 9 pt gives 8 x 12 pixel cells, 12 pt 12 x 16 and 14 pt 10 x 18. Remote
// programs rely on these cell sizes (a 640 x 288 screen at 9 pt), so every
// glyph of every byte and style is exactly one cell.
//
// Built from the Terminus console fonts; when they are missing, from a
// monospaced system font squeezed into the same cells (needs a
// QGuiApplication), or at worst from drawn boxes. Made on the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/cell_font.h"

namespace vex {

struct CellSize {
    int Width;
    int Height;
};

// The cell of the built-in terminal font at pointSize: 9, 12 and 14 pt are its sizes,
// any other size takes the nearest of them (the smaller on a tie).
CellSize TerminalCellSize(int pointSize);

// Name() is "Terminal"; PointSize() is pointSize as asked for.
std::shared_ptr<CellFont> MakeTerminalFont(int pointSize, uint8_t charset = kCharsetOem);
// The same from the console fonts in fontDir.
std::shared_ptr<CellFont> MakeTerminalFontFrom(const std::string& fontDir, int pointSize, uint8_t charset);

}  // namespace vex

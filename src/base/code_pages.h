// Byte-to-Unicode tables for the two character sets the cell fonts show: the
// OEM set (IBM PC code page 437) and the ANSI set (Windows-1252).
//
// Pure functions, callable from any thread; used by the cell fonts when they
// build their glyphs and by whoever turns screen bytes into text.
#pragma once

#include <cstdint>

namespace vex {

// Font character sets: the ANSI set (Windows-1252) and the OEM set (437).
constexpr uint8_t kCharsetAnsi = 0;
constexpr uint8_t kCharsetOem = 255;

// Code page 437 as the PC draws it: 0x01..0x1F and 0x7F are the graphic
// symbols (☺ ☻ ♥ ... ⌂), not control characters; 0x00 is U+0000 (a blank cell).
char16_t Cp437ToUnicode(uint8_t ch);

// Windows-1252. The five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map
// to the C1 control of the same value, as Windows' own conversion does.
char16_t Cp1252ToUnicode(uint8_t ch);

// The byte in the font character set charset: the OEM set (255) is code page
// 437; every other set is read as Windows-1252.
char16_t ByteToUnicode(uint8_t ch, uint8_t charset);

}  // namespace vex

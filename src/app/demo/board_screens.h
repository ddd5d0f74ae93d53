// The texts the demo board prints: its greeting and its fixed demos. Each
// is the byte stream a real board would send (text, escape sequences, CP437
// bytes, graphics commands). Called by the board session on its thread.
#pragma once

#include <cstdint>
#include <string>

namespace vex::demo {

// Clears the screen; the board's name and how to go on.
std::string Greeting();

// The eight colours in their bright and dim forms on the eight backgrounds,
// then the attributes (bold, underline, dim, reverse) and the defaults.
std::string ColourChart();

// Single and double line boxes with their joints, and the shades, in CP437.
std::string BoxChart();

// Line n of the flood: a number and a run of characters that shifts from
// line to line, in a colour of its own; about 80 bytes.
std::string FloodLine(uint32_t n);

// A picture for a layer of width x height pixels that uses every graphics
// command; it clears the text screen first and leaves the cursor below the
// picture's caption.
std::string Picture(int width, int height);

}  // namespace vex::demo

// Conversion of one argument of a graphics command. Called by the graphics
// command interpreter when a command is complete; allocates nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace vex {

// The whole of text must be a decimal number: an optional sign, digits with
// an optional fraction after decimalPoint (at least one digit in all), and an
// optional exponent ("E" or "e", an optional sign, digits). The value is
// truncated toward zero, exactly; it fails when that does not fit a signed
// 64-bit integer, and otherwise gives its low 32 bits as a signed value.
bool GfxParseNumber(std::string_view text, char decimalPoint, int32_t& value);

}  // namespace vex

// Parsing of one complete graphics command, separate from its execution so
// that the command grammar can be tested on its own. Called by GfxFilter when
// a command's CR arrives; works in stack buffers and allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vex {

struct GfxCommand {
    char Letter = 0;  // 'C', 'I', 'L', 'P', 'A', 'F', 'M', 'D', 'S' or '?'
    int Count = 0;    // arguments the letter takes
    std::array<int32_t, 6> Args{};
};

// The number of arguments a command letter takes, or -1 for no command.
int GfxArgCount(char letter);

// Parses the bytes of a command as received, DLE first and CR last; false
// when the command is to be rejected.
bool GfxParseCommand(std::string_view bytes, char decimalPoint, GfxCommand& cmd);

// For a rejected command's text (DLE and CR left out): its command letter
// (in capitals) when a digit follows it directly, as in "P20,230", which
// reads as the unknown word "P20"; 0 for any other text.
char GfxDigitAfterLetter(std::string_view text);

}  // namespace vex

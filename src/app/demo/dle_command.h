// A graphics command as the board prints it: DLE, the command word, the
// arguments separated by commas, then CR LF. The CR ends the command and the
// terminal swallows the LF after an accepted one, so a board can print its
// commands as ordinary lines. Used by the board's demos on its thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vex::demo {

inline std::string Gfx(std::string_view word, std::initializer_list<int> args = {}) {
    std::string s = "\x10";
    s += word;
    const char* separator = " ";
    for (int a : args) {
        s += separator;
        s += std::to_string(a);
        separator = ",";
    }
    s += "\r\n";
    return s;
}

}  // namespace vex::demo

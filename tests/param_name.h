// A table row's text as the name of its test: letters and digits stay,
// spaces become '_', other bytes are spelled out ("-2.9" is Minus2Dot9), so
// ctest lists the same readable name in every build.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vex::test {

inline std::string ParamName(std::string_view text) {
    if (text.empty()) return "Empty";
    std::string name;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += ch;
            continue;
        }
        switch (c) {
            case ' ': name += '_'; break;
            case ',': name += "Comma"; break;
            case ';': name += "Semi"; break;
            case '.': name += "Dot"; break;
            case '-': name += "Minus"; break;
            case '+': name += "Plus"; break;
            case '\t': name += "Tab"; break;
            default: {
                char hex[4];
                std::snprintf(hex, sizeof hex, "X%02X", c);
                name += hex;
            }
        }
    }
    return name;
}

}  // namespace vex::test

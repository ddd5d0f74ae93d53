// Bytes written as numbers, for tables of byte streams: B({255, 251, 0}).
#pragma once

#include <initializer_list>
#include <string>

namespace vex::test {

inline std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

}  // namespace vex::test

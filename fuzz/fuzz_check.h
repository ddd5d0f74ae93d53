// The fuzz targets' one way to fail: name the broken rule, then trap, so the
// fuzzer keeps the input and whoever replays it sees which rule it broke.
#pragma once

#include <cstdio>

namespace vex::fuzz {

[[noreturn]] inline void Broken(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, rule);
    __builtin_trap();
}

}  // namespace vex::fuzz

#define FUZZ_CHECK(rule) ((rule) ? void() : ::vex::fuzz::Broken(#rule, __FILE__, __LINE__))

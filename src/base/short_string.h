// A length byte and up to 255 bytes: the unit of port reads and writes, of
// the filter outputs and of the escape and graphics collectors. A plain value
// of 256 bytes, so the receive path can keep them on the stack.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vex {

struct ShortString {
    static constexpr int kLimit = 255;

    uint8_t len = 0;
    uint8_t data[kLimit];

    void Clear() { len = 0; }
    bool Empty() const { return len == 0; }
    // Appends when there is room; callers that may overflow check Full() first.
    void Push(uint8_t b) {
        if (len < kLimit) data[len++] = b;
    }
    bool Full() const { return len == kLimit; }
    void Set(uint8_t b) {
        data[0] = b;
        len = 1;
    }
    void Assign(const uint8_t* bytes, int n) {
        if (n > kLimit) n = kLimit;
        if (n < 0) n = 0;
        std::memcpy(data, bytes, static_cast<size_t>(n));
        len = static_cast<uint8_t>(n);
    }
    void Assign(std::string_view s) {
        // An empty view may hold a null pointer, which memcpy must never get.
        if (s.empty()) {
            Clear();
            return;
        }
        Assign(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
    }
    std::string_view View() const { return {reinterpret_cast<const char*>(data), len}; }
    uint8_t operator[](int i) const { return data[i]; }
};

static_assert(sizeof(ShortString) == 256, "a short string is a length byte and 255 bytes");

}  // namespace vex

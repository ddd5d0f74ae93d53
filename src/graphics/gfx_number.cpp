#include "graphics/gfx_number.h"

namespace vex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Far beyond any exponent that can matter: 20 digits already overflow, and
// more than 250 digits of fraction cannot fit a command.
constexpr int64_t kExponentCap = 1000000;

}  // namespace

bool GfxParseNumber(std::string_view text, char decimalPoint, int32_t& value) {
    size_t i = 0;
    const size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // The mantissa's digits, integer part then fraction, as positions in text.
    const size_t intStart = i;
    while (i < n && IsDigit(text[i])) ++i;
    const size_t intEnd = i;
    size_t fracStart = i, fracEnd = i;
    if (i < n && text[i] == decimalPoint) {
        fracStart = ++i;
        while (i < n && IsDigit(text[i])) ++i;
        fracEnd = i;
    }
    if (intEnd == intStart && fracEnd == fracStart) return false;

    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        const size_t expStart = i;
        while (i < n && IsDigit(text[i])) {
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == expStart) return false;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return false;

    // The value is digits D times 10^(exponent - fraction length); truncation
    // keeps the leading digits of D and drops the rest, or appends zeros.
    const int64_t intDigits = static_cast<int64_t>(intEnd - intStart);
    const int64_t fracDigits = static_cast<int64_t>(fracEnd - fracStart);
    const int64_t kept = intDigits + fracDigits + (exponent - fracDigits);  // digits left of the point
    const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    auto digitAt = [&](int64_t k) -> int {  // k-th digit of D, 0 beyond its end
        if (k < intDigits) return text[intStart + static_cast<size_t>(k)] - '0';
        k -= intDigits;
        if (k < fracDigits) return text[fracStart + static_cast<size_t>(k)] - '0';
        return 0;
    };
    for (int64_t k = 0; k < kept; ++k) {
        const int d = digitAt(k);
        if (magnitude == 0 && d == 0) {
            // Leading zeros, and any number of zeros after a zero, change nothing.
            if (k >= intDigits + fracDigits) break;
            continue;
        }
        if (magnitude > (limit - static_cast<uint64_t>(d)) / 10) return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(d);
    }
    const uint64_t bits = negative ? (~magnitude + 1) : magnitude;
    value = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    return true;
}

}  // namespace vex

/*
 * Writes a millisecond count as fixed-width local date and time text into the object's own buffer.
 * Everything up to the dot is redone only when the second differs from the kept one; the
 * milliseconds are written on each call.
 */
#include "base/local_time.h"

#include <ctime>

namespace vex {

namespace {

// value's last digits, zero-padded, into out.
void PutDigits(char* out, int digits, int value) {
    unsigned v = static_cast<unsigned>(value < 0 ? 0 : value);
    for (int i = digits - 1; i >= 0; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string_view LocalTimeText::Format(int64_t epochMs) {
    // Floor division, so a time before the epoch still has 0..999 ms.
    int64_t second = epochMs / 1000;
    int64_t ms = epochMs % 1000;
    // For -1 the division gives second 0 and ms -1, which become second -1 and ms 999.
    if (ms < 0) {
        ms += 1000;
        --second;
    }
    if (second != second_) {
        second_ = second;
        const std::time_t when = static_cast<std::time_t>(second);
        std::tm local{};
        // A zeroed tm prints as 1900-01-00T00:00:00, so a failed conversion still fills the text.
        if (localtime_r(&when, &local) == nullptr) local = std::tm{};
        char* p = text_;
        PutDigits(p, 4, local.tm_year + 1900);
        p[4] = '-';
        PutDigits(p + 5, 2, local.tm_mon + 1);
        p[7] = '-';
        PutDigits(p + 8, 2, local.tm_mday);
        p[10] = 'T';
        PutDigits(p + 11, 2, local.tm_hour);
        p[13] = ':';
        PutDigits(p + 14, 2, local.tm_min);
        p[16] = ':';
        PutDigits(p + 17, 2, local.tm_sec);
        p[19] = '.';
    }
    PutDigits(text_ + 20, 3, static_cast<int>(ms));
    return {text_, kChars};
}

}  // namespace vex

// Calendar milliseconds as ISO-8601 local time, "2027-01-03T14:05:09.042",
// in the time zone of the process (TZ). For the log's line stamps and the
// hex view; GUI thread (one formatter per user).
#pragma once

#include <cstdint>
#include <string_view>

namespace vex {

class LocalTimeText {
public:
    static constexpr int kChars = 23;  // "YYYY-MM-DDTHH:MM:SS.mmm"

    // The text for epochMs; valid until the next call. The date and time of
    // day are worked out once per second: a flood of short lines asks the
    // time zone rules only when the second changes.
    std::string_view Format(int64_t epochMs);

private:
    int64_t second_ = INT64_MIN;
    char text_[kChars + 1] = {};
};

}  // namespace vex

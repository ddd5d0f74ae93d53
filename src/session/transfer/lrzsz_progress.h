// `LrzszProgress`: reads what an lrzsz helper prints on its standard error
// (lines ended by CR or LF): the file it is on, bytes done of how many, its
// rate, whether it said "Transfer complete", and its last message, which is
// the error text when the transfer fails. Bounded memory whatever it prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex {

struct HelperReport {
    std::string file;             // "Sending: NAME" / "Receiving: NAME"; empty before
    uint64_t done = 0;            // bytes of that file so far
    uint64_t total = 0;           // its size when the helper knows it, else 0
    uint64_t bytesPerSecond = 0;  // its own "BPS:", 0 before
    bool complete = false;        // "Transfer complete" was printed
    int files = 0;                // "Sending:"/"Receiving:" lines seen
    std::string message;          // the last line that is no progress
    // Files the far end refused to take ("sz: skipped: NAME"), by name.
    std::string skipped;
};

class LrzszProgress {
public:
    void Feed(const char* bytes, size_t n);
    // The line not yet ended, taken as ended (the helper has exited).
    void Finish();
    const HelperReport& Report() const { return report_; }

private:
    void Line(std::string_view line);
    static constexpr size_t kMaxLine = 512;
    std::string partial_;
    HelperReport report_;
};

}  // namespace vex

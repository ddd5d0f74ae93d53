// Replays a captured byte stream through the receive path, headless: the
// bytes go through the ring, both filters and OutputChar as if received,
// with a simulated tick and a port that records what would be sent.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace vex {

struct ReplayResult {
    std::vector<std::string> screen;  // 24 rows of 80 bytes
    int col = 1, row = 1;
    int top = 1, bottom = 24;
    int fg = 7, bg = 0;
    uint8_t style = 0;
    bool dim = false, reverse = false;
    std::string replies;
    std::vector<std::string> trace;
    std::string log;
    QImage picture;  // the text layer with the graphics layer over it
};

// fontSize is 9, 12 or 14.
ReplayResult Replay(const std::string& bytes, int fontSize);

// Text escaped for a terminal or JSON: every byte as the character of the same code.
std::string EscapeBytes(const std::string& bytes);
std::string JsonString(const std::string& bytes);
std::string FormatText(const ReplayResult& r);
std::string FormatJson(const ReplayResult& r);

}  // namespace vex

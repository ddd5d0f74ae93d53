// Replays a captured byte stream through the receive path, headless: the
// bytes go through the ring, both filters and OutputChar as if received,
// with a simulated tick and a port that records what would be sent. Called
// by vexlume-replay and the tests, on the thread that owns the
// QGuiApplication (the cell font needs one).
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex {

// What a replay keeps, whatever the length of its input; beyond these it
// counts. 1000 trace lines is what the trace window keeps.
constexpr size_t kReplayTraceLines = 1000;
constexpr size_t kReplayReplyBytes = 4096;
constexpr size_t kReplayLogBytes = 65536;
constexpr size_t kReplayMessages = 100;

struct ReplayOptions {
    int fontSize = 9;  // 9, 12 or 14
    // Formatting the trace and keeping the log cost time on every sequence
    // and byte; a replay made only for its picture asks for neither.
    bool trace = true;
    bool log = true;
};

struct ReplayResult {
    uint64_t inputBytes = 0;
    std::vector<std::string> screen;  // 24 rows of 80 bytes
    int col = 1, row = 1;
    int top = 1, bottom = 24;
    int fg = 7, bg = 0;
    uint8_t style = 0;
    bool dim = false, reverse = false;
    // The graphics layer: shown or hidden, the pen, and how many of its
    // pixels are not black (the transparent colour).
    bool gfxShown = false;
    uint32_t penColor = 0;  // 0xFFRRGGBB
    int penWidth = 1;
    int penX = 0, penY = 0;
    uint64_t gfxLitPixels = 0;
    // The most recent of each, oldest first, with the whole count beside.
    std::string replies;
    uint64_t replyBytes = 0;
    std::vector<std::string> trace;
    uint64_t traceLines = 0;
    std::string log;
    uint64_t logBytes = 0;
    std::vector<std::string> messages;
    uint64_t messageCount = 0;
    QImage picture;  // the text layer with the graphics layer over it; only from Replay()
};

// One terminal fed piece by piece. Memory stays the same however much is fed.
class Replayer {
public:
    explicit Replayer(const ReplayOptions& options = {});
    ~Replayer();
    Replayer(const Replayer&) = delete;
    Replayer& operator=(const Replayer&) = delete;

    // Puts the bytes into the receive ring as far as it has room and runs
    // pump ticks until the ring is empty, one pump interval of simulated
    // time per tick, until every byte is taken.
    void Feed(const uint8_t* bytes, size_t n);

    // The state the bytes fed so far leave, without the picture.
    ReplayResult Result() const;
    // The text layer brought up to date with the graphics layer over it.
    QImage Picture();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The whole of bytes, everything collected, the picture included.
ReplayResult Replay(const std::string& bytes, int fontSize);

}  // namespace vex

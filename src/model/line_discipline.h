// The line discipline: what the terminal does to line ends on their way in
// and out, and whether typed bytes are also shown, for boards that end lines
// differently or do not echo. The user's choices (menu, command line, saved
// settings, a profile) are written by the session's commands; the in-map's
// memory of the last byte by the receive pump. GUI thread. Everything is off
// by default, so a terminal without choices behaves as it always has.
#pragma once

#include <cstdint>

namespace vex {

// `EnterSends`: the bytes a typed CR (Enter) goes out as.
enum class EnterSends : uint8_t { Cr, Lf, CrLf };

// `InLineEndMap`: the received line ends, mapped before the interpreters, the
// screen and the log see them. A byte comes out as itself, as two bytes, or
// not at all (the LF of a CR LF whose CR already fed the line).
struct InLineEndMap {
    bool LoneLfReturns = false;  // an LF not right after a CR comes as CR LF
    bool LoneCrFeeds = false;    // a CR not right after an LF comes as CR LF
    uint8_t Previous = 0;        // the byte received before, as it came

    bool On() const { return LoneLfReturns || LoneCrFeeds; }

    // The bytes b comes out as, in out; how many (0, 1 or 2).
    int Map(uint8_t b, uint8_t out[2]) {
        constexpr uint8_t kCr = 0x0D, kLf = 0x0A;
        const uint8_t before = Previous;
        Previous = b;
        int n = 0;
        if (b == kLf) {
            // The CR before it went out as CR LF: this LF was its pair.
            if (LoneCrFeeds && before == kCr) return 0;
            if (LoneLfReturns && before != kCr) out[n++] = kCr;
        } else if (b == kCr) {
            // LF CR is a pair of its own: its line was fed already.
            if (LoneCrFeeds && before != kLf) {
                out[0] = kCr;
                out[1] = kLf;
                return 2;
            }
        }
        out[n++] = b;
        return n;
    }
};

// `LineDiscipline` (`t.discipline`): the choices above and local echo. Not
// rebuilt by ResetRecords: the user's choices outlive a reset.
struct LineDiscipline {
    bool LocalEcho = false;  // typed bytes are shown as if the board had echoed them
    EnterSends Enter = EnterSends::Cr;
    InLineEndMap In;
};

}  // namespace vex

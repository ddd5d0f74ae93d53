// The paste's echo watch: what the board gives back, matched against the
// line in flight, so the echo paces the paste (the echo credit) and checks
// it. GUI thread; fed every received byte while a paste runs.
//
// The matching rule. Escape sequences (ESC [ K, colours, cursor moves) are
// dropped first; what is left is cut into display lines at CR and LF.
//  - A line's echo starts where the board's display line first ends with
//    the start of the line as sent (the prompt before it does not count).
//  - From there each printable byte is the echo of the next byte sent; one
//    that differs counts, and marks the line different, once the three bytes
//    after it match the line.
//  - A CR or LF in the middle of a line is a redraw: the echo is found
//    again where the display line, once drawn (ESC [ K, the next break),
//    ends with more of the line than has come
//    back. Text that only repeats what came back counts nothing. A board
//    that wraps its echo on a new display line is not followed there: a
//    prompt such as "1000 " after a break can look like the rest of the
//    line, and counting it would send too much; the paste waits, and after
//    a second without echo takes the plain pace.
//  - After the line's CR went, an LF, or a CR not followed by more of the
//    line, is the echo of the line's end; a line whose echo lacks bytes
//    there came back different.
//  - What follows is the board's answer (a prompt, "OK", the line listed
//    again, an error): never echo. An answer with "ERROR" in it or that
//    starts with "?" refuses the line: a refused line is no mismatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/paste_state.h"
#include "model/port_tap.h"
#include "seams/tick_source.h"

namespace vex {

// `PasteEchoTap`: hands the port's received bytes to the echo watch. Whoever
// owns the terminal keeps one for as long as pastes should follow the echo
// (the window does); without it every paste goes at the plain pace.
class PasteEchoTap final : public PortObserver {
public:
    PasteEchoTap(PortTap& tap, PasteState& paste, TickSource& ticks);
    ~PasteEchoTap() override;
    PasteEchoTap(const PasteEchoTap&) = delete;
    PasteEchoTap& operator=(const PasteEchoTap&) = delete;
    void Received(const uint8_t* bytes, uint32_t count, uint32_t tick) override;
    void Sent(const uint8_t*, uint32_t, uint32_t) override {}

private:
    PortTap& tap_;
    PasteState& paste_;
    TickSource& ticks_;
};

// The answer is over once the board has been quiet this long after it.
constexpr uint32_t kPasteAnswerSettleMs = 10;
// A board that sends no echo within this long of the paste's first byte
// does not echo: the plain pace goes on.
constexpr uint32_t kPasteEchoProbeMs = 300;
// A board that echoed and then gave nothing back for this long while the
// paste waited on it stopped echoing: the plain pace takes over.
constexpr uint32_t kPasteEchoLostMs = 1000;

// A new paste: the watch starts at its first line, probing for an echo.
void EchoBegin(PasteState& paste, const PasteOptions& options);
// Bytes the port received, at the tick now.
void EchoReceived(PasteState& paste, const uint8_t* bytes, size_t n, uint32_t now);
// The piece [from, to) of the line in flight was handed to the port.
void EchoSent(PasteState& paste, int32_t from, int32_t to, uint32_t now);
// How many more bytes of the line may go now: the window, less what the
// board has not given back yet. Zero once the line's CR has gone.
int32_t EchoCredit(const PasteState& paste, const PasteOptions& options);
// Whether the line in flight is over: its end came back and then the
// board's answer, or a quiet as long as the board's own time per line.
// Counts the line for the check and moves the watch to the next line.
bool EchoLineDone(PasteState& paste, uint32_t lastRxTick, uint32_t now);
// The line in flight's last byte (its CR, or the text's end), 1-based.
int32_t EchoLineEnd(const PasteState& paste);

// The summary of a paste that has just ended: "pasted N lines in T s; ...".
std::string PasteSummaryText(const PasteState& paste, uint32_t now);

}  // namespace vex

// One terminal: its state, its two layers, the cell geometry and the seams
// through which it reaches the world. The window, the replay tool, the
// benchmarks and the tests each build one through the session's bring-up;
// every terminal operation takes it by reference.
#pragma once

#include "base/short_string.h"
#include "base/terminal_state.h"
#include "model/cursor_control.h"
#include "model/gfx_layer.h"
#include "model/scrollback_history.h"
#include "model/text_layer.h"
#include "seams/seams.h"

namespace vex {

class Terminal;

// Where replies to the remote side go; the session points it at WritePort.
using ReplyPath = bool (*)(Terminal& t, ShortString reply);
inline bool DropReply(Terminal&, ShortString) { return false; }

class Terminal {
public:
    explicit Terminal(Seams seams = {}) : io(WithDefaults(seams)) {}
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    uint32_t Now() { return io.ticks->GetTickCount(); }
    uint32_t Elapsed(uint32_t t) { return vex::Elapsed(*io.ticks, t); }

    // The one way out to the port for everything the terminal answers by
    // itself: the cursor report, the size report, the ACK of an ENQ.
    bool Reply(const ShortString& s) { return replyPath(*this, s); }

    Seams io;
    ReplyPath replyPath = DropReply;
    TerminalState st;
    CursorControl Cursor;
    TextLayer text;
    GfxLayer gfx;
    // The rows scrolled off the top of the whole screen.
    ScrollbackHistory history;

private:
    // A seam left null by a builder gets its do-nothing object.
    static Seams WithDefaults(Seams s) {
        const Seams d;
        if (!s.ticks) s.ticks = d.ticks;
        if (!s.device) s.device = d.device;
        if (!s.messages) s.messages = d.messages;
        if (!s.trace) s.trace = d.trace;
        if (!s.beeper) s.beeper = d.beeper;
        if (!s.log) s.log = d.log;
        if (!s.clipboard) s.clipboard = d.clipboard;
        if (!s.settings) s.settings = d.settings;
        if (!s.devices) s.devices = d.devices;
        return s;
    }
};

}  // namespace vex

// One terminal: its state records, its two layers, the cell geometry and the
// seams through which it reaches the world. Each record has the code that
// writes it named in its header; no function-local statics hold terminal
// state, so two terminals can live side by side. The window, the replay tool, the
// benchmarks and the tests each build one through the session's bring-up;
// every terminal operation takes it by reference.
#pragma once

#include <memory>

#include "base/short_string.h"
#include "base/terminal_types.h"
#include "base/local_time.h"
#include "model/cell_metrics.h"
#include "model/display_state.h"
#include "model/filter_state.h"
#include "model/gfx_layer.h"
#include "model/input_state.h"
#include "model/line_discipline.h"
#include "model/link_state.h"
#include "model/listing_state.h"
#include "model/log_state.h"
#include "model/macro_state.h"
#include "model/paste_state.h"
#include "model/port_tap.h"
#include "model/receive_ring.h"
#include "model/screen_state.h"
#include "model/scrollback_history.h"
#include "render/text_layer.h"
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

    // Every state record back to its initial values, rebuilt in place (the
    // link holds atomics and a lock: not assignable), so no field can be
    // forgotten. A new record gets its line here.
    void ResetRecords() {
        Rebuild(screen);
        Rebuild(escFilter);
        Rebuild(gfxFilter);
        Rebuild(log);
        Rebuild(rx);
        Rebuild(link);
        Rebuild(input);
        Rebuild(paste);
        Rebuild(listing);
        Rebuild(macro);
        Rebuild(display);
    }

    // The records the receive path touches for every byte come first.
    ScreenState screen;        // the text screen, its cursor and pen
    EscFilterState escFilter;  // the escape sequence being collected
    GfxFilterState gfxFilter;  // the graphics command being collected
    LogState log;              // the output log's switches
    ReceiveRing rx;            // bytes received, not yet interpreted
    LinkState link;            // the port, its write queue and its line
    InputState input;          // keyboard and mouse report memory
    PasteState paste;          // the paste in progress
    ListingState listing;      // the board's listing being captured
    MacroState macro;          // the key macro being sent, through the paste
    DisplayState display;      // what the status line last showed
    Seams io;
    ReplyPath replyPath = DropReply;
    CellMetrics cell;  // one cell's size and font: the Cursor control's measure
    TextLayer text;
    GfxLayer gfx;
    // The rows scrolled off the top of the whole screen.
    ScrollbackHistory history;
    // Who watches the port's bytes; outlives ResetRecords, as its observers do.
    PortTap tap;
    // Line-end maps and local echo: the user's choices, kept through a reset.
    LineDiscipline discipline;
    // The paste's window and fixed delays as the user set them, kept through a reset.
    PasteOptions pasteOptions;
    // The log's line stamps as text, the date worked out once a second; out
    // of LogState, whose flags every shown byte reads.
    LocalTimeText logStampText;

private:
    template <typename Record>
    static void Rebuild(Record& r) {
        std::destroy_at(&r);
        std::construct_at(&r);
    }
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
        if (!s.clock) s.clock = d.clock;
        return s;
    }
};

}  // namespace vex

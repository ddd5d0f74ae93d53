/*
 * Keeps one terminal alive between calls so a capture can be fed in pieces, and reads its state
 * back on request. The constructor brings the terminal up and attaches its link; Feed then moves
 * bytes through the receive ring and the pump, while the bounded sinks in Parts collect what comes
 * out. Result copies state and tails without changing anything, and Picture renders separately
 * because it has to update the text layer. Replay wraps the whole sequence for a single string.
 */
#include "app/replay/replay.h"

#include "app/replay/replay_sinks.h"
#include "base/timings.h"
#include "fonts/terminal_font.h"
#include "graphics/compose.h"
#include "model/terminal.h"
#include "seams/manual_tick_source.h"
#include "session/receive/receive_pump.h"
#include "session/setup/bring_up.h"

namespace vex {

// Holds the clock and sinks together with the terminal that points at them, on the heap behind
// parts_, so their addresses stay fixed for the Replayer's life.
struct Replayer::Parts {
    explicit Parts(const ReplayOptions& o)
        : port(kReplayReplyBytes),
          messages(kReplayMessages),
          trace(kReplayTraceLines),
          log(kReplayLogBytes),
          // A trace left out is the hidden window: nothing is formatted.
          t(Seams{.ticks = &ticks,
                  .device = &port,
                  .messages = &messages,
                  .trace = o.trace ? &trace : nullptr,
                  .log = &log}) {}

    // Time moves one pump interval per tick and never runs a tick's budget
    // out, so a replay is the same on every machine.
    ManualTickSource ticks{0};
    ReplayPort port;
    ReplayMessages messages;
    ReplayTrace trace;
    ReplayLog log;
    // Declared after the clock and sinks because members are built in declaration order and
    // destroyed in reverse: the pointers it is given refer to objects that already exist and that
    // outlive it.
    Terminal t;
    uint64_t fed = 0;
};

Replayer::Replayer(const ReplayOptions& options) : parts_(std::make_unique<Parts>(options)) {
    Terminal& t = parts_->t;
    BringUp(t, CellChoice{.font = MakeTerminalFont(options.fontSize)});
    t.link.Attach();
    t.log.LogActive = options.log;
}

// Defined here, where Parts is complete; unique_ptr cannot delete the type that the header only
// declares.
Replayer::~Replayer() = default;

void Replayer::Feed(const uint8_t* bytes, size_t n) {
    Terminal& t = parts_->t;
    parts_->fed += n;
    size_t at = 0;
    while (at < n) {
        // Advances only by what the ring accepted; the rest is offered again once the inner loop
        // has emptied it. With n of 0 neither loop runs.
        at += t.rx.PutBytes(bytes + at, n - at);
        while (!t.rx.Empty()) {
            Timer2Timer(t);
            parts_->ticks.Advance(kTimer2IntervalMs);
        }
    }
}

ReplayResult Replayer::Result() const {
    const Terminal& t = parts_->t;
    ReplayResult r;
    r.inputBytes = parts_->fed;
    for (int row = 1; row <= kScreenRows; ++row)
        r.screen.emplace_back(reinterpret_cast<const char*>(t.screen.ScreenText.Row(row)), kScreenCols);
    r.col = t.screen.CurCol;
    r.row = t.screen.CurRow;
    r.top = t.screen.ScrollTop;
    r.bottom = t.screen.ScrollBottom;
    r.fg = t.screen.CurFG;
    r.bg = t.screen.CurBG;
    r.style = t.screen.CurStyle;
    r.dim = t.screen.CurDim;
    r.reverse = t.screen.CurReverse;

    const GfxLayer& g = t.gfx;
    r.gfxShown = g.Visible;
    r.penColor = g.PenColor;
    r.penWidth = g.PenWidth;
    r.penX = g.PenX;
    r.penY = g.PenY;
    for (int y = 0; y < g.Height(); ++y) {
        const uint32_t* row = g.Row(y);
        // The mask drops the top byte, so 0xFF000000 counts as black and 0xFF000001 as lit.
        for (int x = 0; x < g.Width(); ++x) r.gfxLitPixels += (row[x] & 0x00FFFFFFu) != 0;
    }

    r.replies = parts_->port.replies.Text();
    r.replyBytes = parts_->port.replies.Total();
    // With the trace option off the terminal got no trace sink, so the list is empty and its count
    // 0.
    r.trace = parts_->trace.lines.Lines();
    r.traceLines = parts_->trace.lines.Total();
    r.log = parts_->log.bytes.Text();
    r.logBytes = parts_->log.bytes.Total();
    r.messages = parts_->messages.texts.Lines();
    r.messageCount = parts_->messages.texts.Total();
    return r;
}

QImage Replayer::Picture() {
    Terminal& t = parts_->t;
    return ComposeLayers(t.text.Sync(t.screen.ScreenText), t.gfx);
}

ReplayResult Replay(const std::string& bytes, int fontSize) {
    Replayer replayer(ReplayOptions{.fontSize = fontSize});
    replayer.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ReplayResult r = replayer.Result();
    r.picture = replayer.Picture();
    return r;
}

}  // namespace vex

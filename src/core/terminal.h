// One terminal: its state, its two layers, the cell geometry and the seams
// through which it reaches the world. The main window, the replay tool and
// the tests each build one; every terminal operation takes it by reference.
#pragma once

#include "core/terminal_state.h"
#include "display/cursor_control.h"
#include "graphics/gfx_layer.h"
#include "platform/beep.h"
#include "platform/message_box.h"
#include "platform/serial_device.h"
#include "platform/tick_source.h"
#include "terminal/text_layer.h"
#include "terminal/trace_sink.h"
#include "tools/log_sink.h"

namespace vex {

// Borrowed, never owned: whoever builds the terminal keeps these alive.
struct Seams {
    TickSource* ticks = nullptr;
    SerialDevice* device = nullptr;
    MessageBox* messages = nullptr;
    TraceSink* trace = nullptr;
    Beeper* beeper = nullptr;
    LogSink* log = nullptr;
};

class Terminal {
public:
    explicit Terminal(Seams seams) : io(seams) {}
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    uint32_t Now() { return io.ticks->GetTickCount(); }
    uint32_t Elapsed(uint32_t t) { return vex::Elapsed(*io.ticks, t); }

    Seams io;
    TerminalState st;
    CursorControl Cursor;
    TextLayer text;  // Image1
    GfxLayer gfx;    // Image2
};

}  // namespace vex

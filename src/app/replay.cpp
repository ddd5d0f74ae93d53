/*
 * Runs a whole byte string through a freshly built Terminal and turns what it leaves into escaped
 * text or one JSON object. Replay owns the clock, the recording port and the collecting sinks,
 * gives the terminal pointers to them, and alternates between filling the receive ring and running
 * pump ticks until the ring is empty. Only after the last byte is drained does it copy the
 * terminal's state and the collected output into a ReplayResult. The formatters read that copy
 * alone.
 */
#include "app/replay.h"

#include <cstdio>

#include "base/timings.h"
#include "fonts/terminal_font.h"
#include "graphics/compose.h"
#include "model/terminal.h"
#include "platform/manual_tick_source.h"
#include "platform/recording_serial_device.h"
#include "serial/rx_ring.h"
#include "session/bring_up.h"
#include "session/receive_pump.h"

namespace vex {

namespace {

// The replay's own sinks: what the terminal would have shown, traced and
// logged, kept for the report.
class CollectedMessages final : public MessageBox {
public:
    void Show(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class CollectedTrace final : public TraceSink {
public:
    bool Shown() const override { return true; }
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class CollectedLog final : public LogSink {
public:
    bool Open(const std::string&) override { return true; }
    bool WriteAndFlush(uint8_t ch) override {
        bytes.push_back(static_cast<char>(ch));
        return true;
    }
    void Close() override {}
    std::string bytes;
};

}  // namespace

ReplayResult Replay(const std::string& bytes, int fontSize) {
    ManualTickSource ticks(0);
    RecordingSerialDevice device;
    // Time moves one pump interval per tick and never runs a tick's budget
    // out, so a replay is the same on every machine.
    CollectedMessages messages;
    CollectedTrace trace;
    CollectedLog log;
    // The terminal is given pointers, so the clock, device and sinks are declared before it:
    // locals are destroyed in reverse order, and each of them outlives t.
    Terminal t(Seams{.ticks = &ticks, .device = &device, .messages = &messages, .trace = &trace, .log = &log});
    BringUp(t, CellChoice{.font = MakeTerminalFont(fontSize)});
    // 3 is the handle RecordingSerialDevice returns from CreateFile, so the state set by hand here
    // agrees with the port behind it.
    t.st.CommHandle = 3;
    t.st.CommState = kOnline;
    t.st.LogActive = true;

    size_t at = 0;
    while (at < bytes.size()) {
        // The ring may take fewer bytes than offered, and at advances only by what it took. If it
        // takes 1000 of 2500, those are drained and the next pass offers the other 1500. Empty
        // input skips the loop, so no tick runs.
        at += RingPutBytes(t.st, reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at);
        // Equal head and tail mean an empty ring. One tick need not empty it, so ticks repeat
        // before more bytes are offered.
        while (t.st.RxHead != t.st.RxTail) {
            Timer2Timer(t);
            ticks.Advance(kTimer2IntervalMs);
        }
    }

    ReplayResult r;
    const TerminalState& s = t.st;
    for (int row = 1; row <= kScreenRows; ++row)
        r.screen.emplace_back(reinterpret_cast<const char*>(s.ScreenText.Row(row)), kScreenCols);
    r.col = s.CurCol;
    r.row = s.CurRow;
    r.top = s.ScrollTop;
    r.bottom = s.ScrollBottom;
    r.fg = s.CurFG;
    r.bg = s.CurBG;
    r.style = s.CurStyle;
    r.dim = s.CurDim;
    r.reverse = s.CurReverse;
    r.replies = device.sent;
    r.trace = trace.lines;
    r.log = log.bytes;
    r.picture = ComposeLayers(t.text.Sync(t.st.ScreenText), t.gfx);
    return r;
}

std::string EscapeBytes(const std::string& bytes) {
    std::string out;
    // Read as unsigned char so that 0xE9 compares above 0x7F and prints as \xe9; a negative char
    // would be sign-extended by the format.
    for (unsigned char c : bytes) {
        if (c == '\\') {
            // Doubling the backslash keeps the output unambiguous: a literal \x41 in the input
            // comes out as \\x41, not as an escaped byte.
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string FormatText(const ReplayResult& r) {
    std::string out = "screen:\n";
    for (const std::string& row : r.screen) out += "|" + EscapeBytes(row) + "|\n";
    char buf[160];
    // Bit 0 of style is reported as bold and bit 1 as underline, each reduced to 0 or 1: a style
    // of 3 gives bold=1 underline=1.
    std::snprintf(buf, sizeof buf, "cursor: %d %d\nregion: %d %d\nattributes: fg=%d bg=%d bold=%d underline=%d dim=%d reverse=%d\n",
                  r.col, r.row, r.top, r.bottom, r.fg, r.bg, (r.style & 1) ? 1 : 0, (r.style & 2) ? 1 : 0, r.dim ? 1 : 0,
                  r.reverse ? 1 : 0);
    out += buf;
    out += "replies: " + EscapeBytes(r.replies) + "\n";
    out += "trace:\n";
    for (const std::string& line : r.trace) out += "  " + EscapeBytes(line) + "\n";
    return out;
}

std::string FormatJson(const ReplayResult& r) {
    std::string out = "{\"screen\":[";
    // The comma goes before each element except the first, so an empty list gives [] and no comma
    // trails.
    for (size_t i = 0; i < r.screen.size(); ++i) out += (i ? "," : "") + JsonString(r.screen[i]);
    char buf[128];
    std::snprintf(buf, sizeof buf, "],\"cursor\":[%d,%d],\"region\":[%d,%d],\"fg\":%d,\"bg\":%d,", r.col, r.row, r.top, r.bottom,
                  r.fg, r.bg);
    out += buf;
    out += "\"replies\":" + JsonString(r.replies) + ",\"trace\":[";
    for (size_t i = 0; i < r.trace.size(); ++i) out += (i ? "," : "") + JsonString(r.trace[i]);
    out += "],\"log\":" + JsonString(r.log) + "}\n";
    return out;
}

}  // namespace vex

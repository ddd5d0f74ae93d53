/*
 * Runs a captured byte stream through a Terminal wired to recording devices and turns the outcome
 * into text or JSON. Replay alternates between filling the receive ring and ticking the pump until
 * it is empty, then copies the final state into a ReplayResult that outlives the terminal. The two
 * formatters read only that result, and escape its strings so that control and high bytes come out
 * as printable ASCII.
 */
#include "tools/replay.h"

#include <cstdio>

#include "core/receive_pump.h"
#include "core/terminal.h"
#include "display/design_font.h"
#include "graphics/compose.h"
#include "graphics/gfx_actions.h"
#include "platform/recording_serial_device.h"
#include "terminal/text_screen.h"

namespace vex {

namespace {

// Time moves one pump interval per tick and never runs a tick's budget out,
// so a replay is the same on every machine.
constexpr uint32_t kPumpIntervalMs = 45;

}  // namespace

ReplayResult Replay(const std::string& bytes, int fontSize) {
    ManualTickSource ticks(0);
    RecordingSerialDevice device;
    RecordingMessageBox messages;
    RecordingTrace trace;
    SilentBeeper beeper;
    RecordingLog log;
    // Declared after the objects it points to, so it is destroyed before them.
    Terminal t(Seams{&ticks, &device, &messages, &trace, &beeper, &log});
    t.Cursor.Font = MakeDesignFont(fontSize);
    t.Cursor.AutoSize = true;
    t.Cursor.FitToFont();
    SetUpTextLayer(t);
    GfxSetUp(t);
    ClearArea(t, 1, 1, kScreenCols, kScreenRows);
    GotoXY(t, 1, 1);
    // No port is opened, so the online state is set by hand; LogActive must be set too, or r.log
    // stays empty.
    t.st.CommHandle = 3;
    t.st.CommState = kOnline;
    t.st.LogActive = true;

    size_t at = 0;
    // Input longer than the ring goes in rounds: 70000 bytes are fed as 65535, then 4465 once
    // those are drained. Empty input skips the loop and reports the state left by the setup.
    while (at < bytes.size()) {
        // The ring holds at most 65535 bytes (one slot stays empty).
        while (at < bytes.size() && ((t.st.RxHead + 1) & kRingMask) != t.st.RxTail) {
            t.st.RxRing[t.st.RxHead] = static_cast<uint8_t>(bytes[at++]);
            t.st.RxHead = (t.st.RxHead + 1) & kRingMask;
        }
        while (t.st.RxHead != t.st.RxTail) {
            Timer2Timer(t);
            ticks.Advance(kPumpIntervalMs);
        }
    }

    ReplayResult r;
    const TerminalState& s = t.st;
    // Rows count from 1, and the explicit length keeps any zero bytes in a row.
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

// Doubling the backslash keeps the result unambiguous: byte 0x1B becomes \x1b, while those four
// characters typed as text become \\x1b.
std::string EscapeBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') {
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
    // Style is a bit set: 3 prints both bold=1 and underline=1.
    std::snprintf(buf, sizeof buf, "cursor: %d %d\nregion: %d %d\nattributes: fg=%d bg=%d bold=%d underline=%d dim=%d reverse=%d\n",
                  r.col, r.row, r.top, r.bottom, r.fg, r.bg, (r.style & 1) ? 1 : 0, (r.style & 2) ? 1 : 0, r.dim ? 1 : 0,
                  r.reverse ? 1 : 0);
    out += buf;
    out += "replies: " + EscapeBytes(r.replies) + "\n";
    out += "trace:\n";
    for (const std::string& line : r.trace) out += "  " + EscapeBytes(line) + "\n";
    return out;
}

// Carries the log, which FormatText omits, but leaves out style, dim and reverse.
std::string FormatJson(const ReplayResult& r) {
    std::string out = "{\"screen\":[";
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

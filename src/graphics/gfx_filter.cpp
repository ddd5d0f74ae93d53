#include "graphics/gfx_filter.h"

#include <cstdio>
#include <string>

#include "model/terminal.h"
#include "graphics/gfx_command.h"
#include "graphics/gfx_draw.h"
#include "model/trace_line.h"

namespace vex {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr int kMaxCommand = 250;  // bytes, DLE and CR included

// The command without its DLE and without its last byte (the CR, or the byte
// that made it too long).
std::string_view TraceBody(const ShortString& buf) {
    // The subtraction below is unsigned: a length of 1 would wrap to a huge view.
    if (buf.len < 2) return {};
    return std::string_view(reinterpret_cast<const char*>(buf.data) + 1, buf.len - 2u);
}

void SendSizeReport(Terminal& t) {
    char text[40];
    // Two ints of up to 11 characters, separator, CR and terminator need 26 bytes, so nothing is
    // cut off.
    int n = std::snprintf(text, sizeof text, "%d, %d\r", GfxWidth(t.gfx), GfxHeight(t.gfx));
    ShortString report;
    report.Assign(reinterpret_cast<const uint8_t*>(text), n);
    t.Reply(report);
}

void Execute(Terminal& t, const GfxCommand& c) {
    GfxLayer& g = t.gfx;
    const auto& a = c.Args;
    switch (c.Letter) {
        case 'C': GfxClear(g, a[0], a[1], a[2], a[3]); break;
        case 'I': GfxInk(g, a[0], a[1], a[2], a[3]); break;
        case 'L': GfxLine(g, a[0], a[1], a[2], a[3]); break;
        case 'P': GfxPlot(g, a[0], a[1]); break;
        case 'A': GfxArc(g, a[0], a[1], a[2], a[3], static_cast<float>(a[4]), static_cast<float>(a[5])); break;
        case 'F': GfxFill(g, a[0], a[1]); break;
        case 'M': GfxMoveTo(g, a[0], a[1]); break;
        case 'D': GfxDrawTo(g, a[0], a[1]); break;
        case 'S': GfxScroll(g, a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case '?': SendSizeReport(t); break;
    }
}

}  // namespace

void GfxPass(Terminal& t) {
    GfxFilterState& s = t.gfxFilter;
    AddTraceLine(t, "PASS: <DLE>", TraceBody(s.GfxBuf));
    t.gfx.Visible = true;
    s.GfxBuf.Clear();
    s.GfxActive = false;
    s.GfxSkipLF = true;
}

void GfxFail(Terminal& t, ShortString& out) {
    GfxFilterState& s = t.gfxFilter;
    AddTraceLine(t, "FAIL: <DLE>", TraceBody(s.GfxBuf));
    out = s.GfxBuf;
    s.GfxBuf.Clear();
    s.GfxActive = false;
}

void GfxFilter(Terminal& t, uint8_t ch, ShortString& out) {
    GfxFilterState& s = t.gfxFilter;
    out.Clear();
    // The first line feed after an accepted command is swallowed, even in
    // the middle of the next one.
    if (s.GfxSkipLF && ch == kLf) {
        s.GfxSkipLF = false;
        return;
    }
    if (ch == kDle) s.GfxActive = true;
    if (!s.GfxActive) {
        out.Set(ch);
        return;
    }
    s.GfxBuf.Push(ch);
    if (s.GfxBuf.len > kMaxCommand) {
        GfxFail(t, out);
        return;
    }
    if (ch != kCr) return;

    GfxCommand cmd;
    if (!GfxParseCommand(s.GfxBuf.View(), t.gfx.DecimalPoint, cmd)) {
        const char letter = GfxDigitAfterLetter(TraceBody(s.GfxBuf));
        GfxFail(t, out);
        // The likeliest slip of all ("P20,230" for "P 20,230") says why, to
        // whoever reads the trace, as the FAIL line itself is only written then.
        if (letter != 0 && t.io.trace->Shown())
            t.io.trace->AddPlainLine(std::string("NOTE: a digit right after the letter ") + letter +
                                     " is no command: put a blank or a comma between them, as " + letter + " 20,230");
        return;
    }
    Execute(t, cmd);
    GfxPass(t);
}

}  // namespace vex

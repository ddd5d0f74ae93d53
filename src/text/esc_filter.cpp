/*
 * Collects bytes from an ESC onward in t.escFilter, across calls, until the parser ends the
 * sequence; it is then swallowed if an action carried it out, else handed on whole as text.
 */
#include "text/esc_filter.h"

#include <string_view>

#include "model/terminal.h"
#include "model/trace_line.h"
#include "text/esc_actions.h"
#include "text/esc_parser.h"

namespace vex {

namespace {

// Skips the leading ESC, which the trace labels spell out; an empty buf would wrap the length.
std::string_view Body(const ShortString& buf) {
    return std::string_view(reinterpret_cast<const char*>(buf.data) + 1, buf.len - 1);
}

void EscPass(Terminal& t) {
    EscFilterState& s = t.escFilter;
    AddTraceLine(t, "PASS: <ESC>", Body(s.EscBuf));
    s.EscBuf.Clear();
    s.EscActive = false;
    s.Restart(t.Now());
}

void EscFail(Terminal& t, ShortString& out) {
    EscFilterState& s = t.escFilter;
    AddTraceLine(t, "FAIL: <ESC>", Body(s.EscBuf));
    out = s.EscBuf;
    s.EscBuf.Clear();
    s.EscActive = false;
}

}  // namespace

void EscFilter(Terminal& t, uint8_t ch, ShortString& out) {
    EscFilterState& s = t.escFilter;
    if (!s.EscActive) {
        if (ch != kEsc) {
            out.Set(ch);
            return;
        }
        s.EscActive = true;
        EscBegin(s.Sequence);
        s.EscBuf.Set(ch);
        out.Clear();
        return;
    }
    // Every byte is collected, even an ESC: a sequence cut by another one
    // fails, and both go on as text.
    out.Clear();
    // Pushed before parsing, so a refused 251st byte is handed on with the other 250.
    s.EscBuf.Push(ch);
    switch (EscParse(s.Sequence, ch)) {
        case EscStep::Collect: return;
        case EscStep::Overlong: EscFail(t, out); return;
        case EscStep::Complete:
            // Must run before EscBuf is cleared: SGR rereads its parameters past the 16th from
            // there.
            if (RunEscAction(t, s.Sequence))
                EscPass(t);
            else
                EscFail(t, out);
            return;
    }
}

}  // namespace vex

/*
 * Builds the text that a trace sink receives: numbered lines, separators and a one-line status.
 * The line counter lives in the terminal, so numbering carries on between calls. Lines and status
 * are composed in stack buffers and passed as views, so a sink must copy what it keeps. Bytes are
 * stored raw; TraceGlyph maps one to a displayable character separately.
 */
#include "model/trace_line.h"

#include <cstdio>
#include <cstring>

#include "base/code_pages.h"
#include "model/terminal.h"

namespace vex {

void AddTraceLine(Terminal& t, std::string_view tag, std::string_view body) {
    TraceSink* sink = t.io.trace;
    if (!sink->Shown()) return;
    // Adding as unsigned makes the count wrap at its maximum, where a signed increment would be
    // undefined.
    t.display.TraceCount = static_cast<int32_t>(static_cast<uint32_t>(t.display.TraceCount) + 1u);
    // Read unsigned, so a count past 2^31 still numbers 000000..999999.
    uint32_t number = static_cast<uint32_t>(t.display.TraceCount) % 1000000u;
    // Six digits, two blanks, the tag and at most a short string of body.
    char line[8 + 32 + 256];
    // Filled from the last digit backwards, which leaves leading zeros: 42 becomes 000042.
    for (int i = 5; i >= 0; --i) {
        line[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    line[6] = ' ';
    line[7] = ' ';
    size_t n = 8;
    // Both caps match the parts of the buffer; longer input is cut without a mark.
    size_t tagLen = tag.size() < 32 ? tag.size() : 32;
    std::memcpy(line + n, tag.data(), tagLen);
    n += tagLen;
    size_t bodyLen = body.size() < 256 ? body.size() : 256;
    std::memcpy(line + n, body.data(), bodyLen);
    n += bodyLen;
    sink->AddLine(std::string_view(line, n));
}

void AddTraceSeparator(TraceSink& trace) {
    trace.AddPlainLine("________________________");
    trace.AddPlainLine("");
}

void UpdateTraceStatus(const Terminal& t) {
    TraceSink* sink = t.io.trace;
    if (!sink->Shown()) return;
    const char* suffix = "";
    if (t.input.MouseReport) {
        switch (t.input.MouseMode) {
            case 0: suffix = "  X10"; break;
            case 1: suffix = "  SGR"; break;
            case 2: suffix = "  URXVT"; break;
            default: suffix = "  ???"; break;
        }
    }
    // Four 11-character numbers at most, the labels and the suffix.
    char text[96];
    // The result is the untruncated length, so the view stays inside text only while the buffer
    // fits the longest output.
    int n = std::snprintf(text, sizeof text, "FG=%.1d  BG=%.1d  TM=%.2d  BM=%.2d%s", t.screen.CurFG, t.screen.CurBG,
                          t.screen.ScrollTop, t.screen.ScrollBottom, suffix);
    sink->SetStatus(std::string_view(text, static_cast<size_t>(n)));
}

char16_t TraceGlyph(uint8_t ch) {
    if (ch < 0x20) return static_cast<char16_t>(0x2400 + ch);
    // Must precede the ASCII test, which would return DEL unchanged.
    if (ch == 0x7F) return u'\u2421';
    if (ch < 0x80) return static_cast<char16_t>(ch);
    return Cp437ToUnicode(ch);
}

}  // namespace vex

/*
 * Renders a ReplayResult as a sectioned text report or as one JSON object. Both formatters lay out
 * numbers with snprintf into a fixed buffer and append them to a growing string, while byte
 * strings of varying length go through EscapeBytes or JsonString and never through that buffer.
 * Where a list or stream was cut to its tail, the text says so in the heading and the JSON gives
 * the full count beside it.
 */
#include "app/replay/replay_report.h"

#include <cinttypes>
#include <cstdio>

namespace vex {

namespace {

// "trace:" when every line was kept, "trace (the last 1000 of 2500 lines):"
// when the oldest were dropped.
std::string Heading(const char* name, size_t kept, uint64_t total, const char* unit) {
    // Kept and total differ only once old entries were dropped. An empty unit also drops its
    // space: 100 kept of 250 messages gives "messages (the last 100 of 250):".
    if (kept == total) return std::string(name) + ":";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s (the last %zu of %" PRIu64 "%s%s):", name, kept, total, *unit ? " " : "", unit);
    return buf;
}

// For 0xFF123456, shifts of 16, 8 and 0 give 18, 52 and 86; the top byte is not reported.
unsigned Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

}  // namespace

std::string EscapeBytes(const std::string& bytes) {
    std::string out;
    // Unsigned, so bytes from 0x80 up fail the printable test and print as two hex digits, not as
    // a sign-extended int.
    for (unsigned char c : bytes) {
        if (c == '\\') {
            // Without the doubling, a backslash followed by x41 in the input would look the same
            // as an escaped byte.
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
    char buf[256];
    std::snprintf(buf, sizeof buf, "input: %" PRIu64 " bytes\n", r.inputBytes);
    std::string out = buf;
    out += "screen:\n";
    for (const std::string& row : r.screen) out += "|" + EscapeBytes(row) + "|\n";
    // Style is split into its two reported bits: 2 gives bold=0 underline=1. The arguments must
    // stay in the order of the format, with the 64-bit pixel count last under PRIu64.
    std::snprintf(buf, sizeof buf,
                  "cursor: %d %d\nregion: %d %d\nattributes: fg=%d bg=%d bold=%d underline=%d dim=%d reverse=%d\n"
                  "graphics: shown=%d pen=%u,%u,%u width=%d position=%d,%d lit=%" PRIu64 "\n",
                  r.col, r.row, r.top, r.bottom, r.fg, r.bg, (r.style & 1) ? 1 : 0, (r.style & 2) ? 1 : 0,
                  r.dim ? 1 : 0, r.reverse ? 1 : 0, r.gfxShown ? 1 : 0, Channel(r.penColor, 16), Channel(r.penColor, 8),
                  Channel(r.penColor, 0), r.penWidth, r.penX, r.penY, r.gfxLitPixels);
    out += buf;
    out += Heading("replies", r.replies.size(), r.replyBytes, "bytes");
    // The separating space is added only when there are replies, so a silent replay ends the line
    // at the colon.
    if (!r.replies.empty()) out += " " + EscapeBytes(r.replies);
    out += "\n";
    out += Heading("trace", r.trace.size(), r.traceLines, "lines") + "\n";
    for (const std::string& line : r.trace) out += "  " + EscapeBytes(line) + "\n";
    out += Heading("messages", r.messages.size(), r.messageCount, "") + "\n";
    // A line break inside a message is escaped as \x0a, so each message stays on one line of the
    // report.
    for (const std::string& text : r.messages) out += "  " + EscapeBytes(text) + "\n";
    return out;
}

std::string FormatJson(const ReplayResult& r) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "{\"input_bytes\":%" PRIu64 ",\"screen\":[", r.inputBytes);
    std::string out = buf;
    // The comma precedes each element but the first, which leaves an empty list as [].
    for (size_t i = 0; i < r.screen.size(); ++i) out += (i ? "," : "") + JsonString(r.screen[i]);
    std::snprintf(buf, sizeof buf,
                  "],\"cursor\":[%d,%d],\"region\":[%d,%d],\"fg\":%d,\"bg\":%d,\"bold\":%d,\"underline\":%d,\"dim\":%d,"
                  "\"reverse\":%d,\"graphics\":{\"shown\":%d,\"pen\":[%u,%u,%u],\"width\":%d,\"position\":[%d,%d],"
                  "\"lit\":%" PRIu64 "},",
                  r.col, r.row, r.top, r.bottom, r.fg, r.bg, (r.style & 1) ? 1 : 0, (r.style & 2) ? 1 : 0,
                  r.dim ? 1 : 0, r.reverse ? 1 : 0, r.gfxShown ? 1 : 0, Channel(r.penColor, 16), Channel(r.penColor, 8),
                  Channel(r.penColor, 0), r.penWidth, r.penX, r.penY, r.gfxLitPixels);
    out += buf;
    // The count covers all bytes sent, while the string holds at most the kept tail; a reader
    // detects a cut by comparing the two.
    out += "\"replies\":" + JsonString(r.replies) + ",\"replies_bytes\":" + std::to_string(r.replyBytes);
    out += ",\"trace\":[";
    for (size_t i = 0; i < r.trace.size(); ++i) out += (i ? "," : "") + JsonString(r.trace[i]);
    out += "],\"trace_lines\":" + std::to_string(r.traceLines);
    out += ",\"log\":" + JsonString(r.log) + ",\"log_bytes\":" + std::to_string(r.logBytes);
    out += ",\"messages\":[";
    for (size_t i = 0; i < r.messages.size(); ++i) out += (i ? "," : "") + JsonString(r.messages[i]);
    out += "],\"message_count\":" + std::to_string(r.messageCount) + "}\n";
    return out;
}

}  // namespace vex

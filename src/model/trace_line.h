// The trace of decided escape sequences and graphics commands, and the
// interpreter summary above it. Called on the GUI thread: AddTraceLine from
// the filters inside the receive pump, AddTraceSeparator from a keyboard
// command, UpdateTraceStatus from the 15 ms timer. Nothing is formatted or
// counted while the trace window is hidden.
#pragma once

#include <cstdint>
#include <string_view>

#include "seams/trace_sink.h"

namespace vex {

class Terminal;

// Counts the line and writes "NNNNNN  " + tag + body: the count modulo
// 1000000 in six digits, two blanks; body bytes go as they came.
void AddTraceLine(Terminal& t, std::string_view tag, std::string_view body);

// A line of 24 underscores and an empty line, uncounted, whether the window
// is shown or not: they wait in the list for the next showing.
void AddTraceSeparator(TraceSink& trace);

// "FG=7  BG=0  TM=01  BM=24" with "  X10", "  SGR" or "  URXVT" behind it
// while mouse reports are on; only while the window is shown.
void UpdateTraceStatus(const Terminal& t);

// How a byte of a trace line shows in the list: printable ASCII as itself,
// a control character as its control picture (ESC as U+241B, DEL as U+2421),
// so a CR or LF inside a rejected sequence cannot break the line, and 128..255
// as the code page 437 glyph the screen draws for it.
char16_t TraceGlyph(uint8_t ch);

}  // namespace vex

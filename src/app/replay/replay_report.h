// The replay's report, as text for people and golden files or as one JSON
// object for bug reports. Called by vexlume-replay and the tests.
//
// Text report, one section after another:
//   input: <n> bytes
//   screen:            then 24 lines |<80 bytes>|
//   cursor: <column> <row>
//   region: <top> <bottom>
//   attributes: fg=.. bg=.. bold=.. underline=.. dim=.. reverse=..
//   graphics: shown=.. pen=<r>,<g>,<b> width=.. position=<x>,<y> lit=<pixels not black>
//   replies: <bytes sent>
//   trace:             then one indented line per sequence or command
//   messages:          then one indented line per message box
// A section whose tail was cut says so in its heading: "trace (the last 1000
// of 250000 lines):". Bytes outside 0x20..0x7E are written \xHH, "\" as "\\".
#pragma once

#include <string>

#include "app/replay/replay.h"

namespace vex {

// Text escaped for a terminal or JSON: every byte as the character of the same code.
std::string EscapeBytes(const std::string& bytes);
std::string JsonString(const std::string& bytes);
std::string FormatText(const ReplayResult& r);
std::string FormatJson(const ReplayResult& r);

}  // namespace vex

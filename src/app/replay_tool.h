// The command line of vexlume-replay: reads the options, replays the input
// and writes the report and the picture. Called by the program's main (and
// the tests) once a QGuiApplication exists.
#pragma once

#include <cstdio>

namespace vex {

// Returns the exit status: 0 done, 1 when the input could not be read or an
// output not written (one line on err says why), 2 on bad usage. Standard
// input is file descriptor 0.
int RunReplayTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace vex

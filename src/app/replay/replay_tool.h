// The command line of vexlume-replay: reads the options, replays the input
// and writes the report and the picture. Called by the program's main (and
// the tests) once a QGuiApplication exists.
#pragma once

#include <cstdio>

namespace vex {

// Returns the exit status: 0 done, 1 when the input could not be read or an
// output not written (one line on err says why), 2 on bad usage. stdinFd is
// standard input: -1 when the program was started with it closed.
int RunReplayTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err, int stdinFd = 0);

}  // namespace vex

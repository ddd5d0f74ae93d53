// `RunTransferCommand`: the command line's --send and --receive, without a
// window or a display: opens the port as the window would (lock, exclusive
// flag, line settings), runs the transfer to its end with its progress on
// standard error, and says how it went. SIGINT and SIGTERM cancel it.
#pragma once

#include "app/window/command_line.h"

namespace vex {

// The program's exit status: 0 when the transfer succeeded, 1 otherwise.
int RunTransferCommand(const CommandLine& cl);

}  // namespace vex

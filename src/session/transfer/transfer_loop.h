// Runs a started FileTransfer to its end without a window: waits on the
// port and the helper's pipes with poll(), pumps both ways, drains the write
// queue. For the command line's --send and --receive, the tests and the
// benchmark. Received bytes that are not the transfer's (a raw send's board
// output) are dropped here: there is no screen to show them.
#pragma once

#include <cstdint>
#include <functional>

namespace vex {

class FileTransfer;
class Terminal;
struct TransferProgress;

struct TransferLoopHooks {
    // Called about every progressMs with the progress so far.
    std::function<void(const TransferProgress&)> progress;
    uint32_t progressMs = 500;
    // Asked every turn; true cancels the transfer (a signal, a test).
    std::function<bool()> cancel;
};

// Until Done. True when the transfer succeeded.
bool RunTransferToEnd(Terminal& t, FileTransfer& transfer, const TransferLoopHooks& hooks = {});

// One turn: waits up to waitMs for the port or a pipe, then pumps.
void TransferLoopTurn(Terminal& t, FileTransfer& transfer, int waitMs);

}  // namespace vex

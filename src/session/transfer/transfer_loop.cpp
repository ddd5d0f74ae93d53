#include "session/transfer/transfer_loop.h"

#include <poll.h>

#include "model/terminal.h"
#include "serial/port_polling.h"
#include "serial/serial_port.h"
#include "session/transfer/file_transfer.h"

namespace vex {

namespace {

// The longest wait with nothing ready: the tail's quiet and the helper's
// kill are timed on the tick, checked at least this often.
constexpr int kTurnMs = 15;

}  // namespace

void TransferLoopTurn(Terminal& t, FileTransfer& transfer, int waitMs) {
    pollfd fds[4];
    nfds_t n = 0;
    const int port = t.link.CommHandle.load();
    if (port >= 0 && t.link.CommState.load() == kOnline) {
        fds[n++] = {port, static_cast<short>(POLLIN | (TxPending(t) ? POLLOUT : 0)), 0};
    }
    // The helper's output is read only while the write queue has room; a
    // full queue waits for the port instead.
    if (transfer.HelperOutFd() >= 0 && TxWaiting(t) + ShortString::kLimit <= kTxQueueSize)
        fds[n++] = {transfer.HelperOutFd(), POLLIN, 0};
    if (transfer.HelperErrFd() >= 0) fds[n++] = {transfer.HelperErrFd(), POLLIN, 0};
    if (transfer.WantsHelperIn()) fds[n++] = {transfer.HelperInFd(), POLLOUT, 0};
    poll(fds, n, waitMs);
    PollPort(t);
    t.rx.Clear();
    DrainPort(t);
    transfer.Pump();
    DrainPort(t);
}

bool RunTransferToEnd(Terminal& t, FileTransfer& transfer, const TransferLoopHooks& hooks) {
    uint32_t shownAt = t.Now();
    while (transfer.Active()) {
        if (hooks.cancel && hooks.cancel()) transfer.Cancel();
        TransferLoopTurn(t, transfer, kTurnMs);
        if (hooks.progress && transfer.Active() && t.Elapsed(shownAt) >= hooks.progressMs) {
            shownAt = t.Now();
            hooks.progress(transfer.Progress());
        }
    }
    return transfer.Succeeded();
}

}  // namespace vex

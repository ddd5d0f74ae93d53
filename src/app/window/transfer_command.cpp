/*
 * Runs one file transfer from the shell: opens the port, starts the transfer, drives it to its end
 * and turns the outcome into an exit status. RunTransferCommand relies on ParseCommandLine having
 * made sure of a port and exactly one direction. The signal handler just sets a flag, which the
 * transfer loop reads through its cancel hook, so control still comes back here for draining and
 * closing the port.
 */
#include "app/window/transfer_command.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/terminal.h"
#include "platform/posix_serial_device.h"
#include "platform/system_tick_source.h"
#include "serial/serial_port.h"
#include "session/port/connect.h"
#include "session/transfer/file_transfer.h"
#include "session/transfer/transfer_loop.h"

namespace vex {

namespace {

// A type that a signal handler may write; volatile makes the cancel hook read it afresh.
volatile sig_atomic_t cancelAsked = 0;

void AskCancel(int) { cancelAsked = 1; }

// Nothing to ask on the command line: the port is given.
class NoAsker : public ConnectAsker {
public:
    bool ShiftDown() override { return false; }
    bool QueryText(std::string&) override { return false; }
    bool ShowPortDialog(PortOffer&) override { return false; }
};

// Its text on one line, CRs as blanks.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

void ShowProgress(const TransferProgress& p, bool tty) {
    std::string line = p.file + ": " + GroupedCount(p.done);
    if (p.total) line += " of " + GroupedCount(p.total);
    line += " bytes, " + GroupedCount(p.bytesPerSecond) + " bytes/s";
    if (p.secondsLeft >= 0) line += ", " + std::to_string(p.secondsLeft) + " s left";
    // Padding to 78 columns wipes what a longer line left behind.
    if (tty)
        std::fprintf(stderr, "\r%-78s", line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int RunTransferCommand(const CommandLine& cl) {
    // Declared before the terminal, which gets pointers to both, so they are destroyed after it.
    SystemTickSource ticks;
    PosixSerialDevice device;
    Terminal t(Seams{.ticks = &ticks, .device = &device});
    NoAsker asker;
    ConnectCommand connect(t, asker, [] { return std::vector<SerialPortEntry>{}; });
    if (!connect.ConnectFromText(cl.connect, false)) {
        std::fprintf(stderr, "vexlume: %s\n", OneLine(t.link.CommErrorText.Take()).c_str());
        return 1;
    }
    TransferRequest request;
    if (cl.receive) {
        request.direction = TransferDirection::Receive;
        request.protocol = cl.receive->protocol;
        request.paths = {cl.receive->path};
    } else {
        request.direction = TransferDirection::Send;
        request.protocol = cl.send[0].protocol;
        for (const TransferTarget& s : cl.send) request.paths.push_back(s.path);
    }
    request.overwrite = cl.overwrite;
    FileTransfer transfer(t);
    std::string why;
    if (!transfer.Start(request, &why)) {
        std::fprintf(stderr, "vexlume: %s\n", why.c_str());
        // Unlike at the return above, the port is open by now.
        ClosePort(t);
        return 1;
    }
    // Installed after the start; until then the signals keep the action they had.
    struct sigaction sa = {};
    sa.sa_handler = AskCancel;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    const bool tty = isatty(STDERR_FILENO);
    TransferLoopHooks hooks;
    hooks.progress = [tty](const TransferProgress& p) { ShowProgress(p, tty); };
    hooks.cancel = [] { return cancelAsked != 0; };
    const bool ok = RunTransferToEnd(t, transfer, hooks);
    if (tty) std::fprintf(stderr, "\r%-78s\r", "");
    // What the driver still holds goes out before the port closes.
    for (int i = 0; i < 200 && TxPending(t); ++i) {
        // At most 200 rounds of 10 ms, about 2 seconds, so a line held by flow control cannot keep
        // the program from ending.
        DrainPort(t);
        usleep(10 * 1000);
    }
    std::fprintf(stderr, "vexlume: %s %s: %s\n", ProtocolName(request.protocol),
                 request.direction == TransferDirection::Send ? "send" : "receive", transfer.ResultText().c_str());
    ClosePort(t);
    return ok ? 0 : 1;
}

}  // namespace vex

// A board on a pseudo-terminal of its own, in a process of its own, for the
// end-to-end paste tests: one row of the board table (e2e/board_sim.h) on
// the master side. It keeps the slave open itself, so the line never hangs
// up when the terminal closes and opens the port again, just as a board on a
// serial cable does not notice. What it stores, what it lost and how long
// the paste took go to DIR/result when a line of a single "." ends the
// session, and the fastest lossless time the board allows to DIR/fastest.
//
//   vexlume_board_peer BOARD DIR      (BOARD: a name of the table, e.g. plain, quiet, fast)
//
// DIR/port receives the slave's path. SIGUSR1 stops the line towards the
// board, as a board does that drops its flow control line, so the
// terminal's next write finds no room, and then stops the board with
// SIGSTOP: a board that stopped reading, silent meanwhile. SIGCONT resumes
// it, and it lets the line run again. SIGTERM ends it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e/board_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t NowUs(Clock::time_point zero) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - zero).count());
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) return false;
    }
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "board_peer: %s: %s\n", what, std::strerror(errno));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexlume_board_peer BOARD DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    const vex::test::BoardSpec* row = vex::test::FindBoard(argv[1]);
    if (!row) {
        std::fprintf(stderr, "board_peer: no board %s\n", argv[1]);
        return 2;
    }

    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGUSR1);
    if (sigprocmask(SIG_BLOCK, &sigs, nullptr) != 0) return Fail("sigprocmask");
    const int sigFd = signalfd(-1, &sigs, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sigFd < 0) return Fail("signalfd");

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return Fail("posix_openpt");
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return Fail("ptsname");
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave < 0) return Fail("opening the slave");
    termios tio;
    if (tcgetattr(slave, &tio) != 0) return Fail("tcgetattr");
    cfmakeraw(&tio);
    if (tcsetattr(slave, TCSANOW, &tio) != 0) return Fail("tcsetattr");
    if (!WriteFileAtomically(dir + "/port", std::string(name) + "\n")) return Fail("writing the port file");

    const Clock::time_point zero = Clock::now();
    vex::test::BoardSim board(*row, NowUs(zero));
    std::string out;
    bool done = false;
    char buf[4096];
    for (;;) {
        const uint64_t untilWork = board.UsToNextWork(NowUs(zero));
        // Rounded up: a poll that wakes early only loops once more.
        const int wait =
            untilWork == UINT64_MAX ? 1000 : static_cast<int>(std::min<uint64_t>(1000, (untilWork + 999) / 1000));
        pollfd fds[2] = {{sigFd, POLLIN, 0}, {master, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0}};
        if (::poll(fds, 2, wait) < 0 && errno != EINTR) return Fail("poll");
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo si;
            if (::read(sigFd, &si, sizeof si) == sizeof si) {
                if (si.ssi_signo != SIGUSR1) break;
                // The slave's output stops at once and stays stopped. Filling
                // the pair's buffers instead is not enough: a pair that refused
                // the filler's large writes has been seen to go on taking the
                // terminal's short lines, one a second, while the board was
                // stopped, and to hand them over in one burst on resuming, a
                // store no stopped board has. What the terminal handed over
                // before the stop stays, as in a driver's transmit buffer.
                if (::tcflow(slave, TCOOFF) != 0) return Fail("tcflow");
                ::raise(SIGSTOP);
                if (::tcflow(slave, TCOON) != 0) return Fail("tcflow");
            }
        }
        const ssize_t n = ::read(master, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) board.Arrive(static_cast<uint8_t>(buf[i]), NowUs(zero));
        if (board.Run(NowUs(zero), out) && !done) {
            done = true;
            char head[160];
            std::snprintf(head, sizeof head, "%u lines, %u characters stored, %u lost, %.0f ms\n", board.Lines(),
                          board.Characters(), board.Lost(), static_cast<double>(board.BusyUs()) / 1000);
            char fastest[64];
            std::snprintf(fastest, sizeof fastest, "%.0f\n", static_cast<double>(board.FastestUs()) / 1000);
            if (!WriteFileAtomically(dir + "/fastest", fastest) ||
                !WriteFileAtomically(dir + "/result", head + board.Program()))
                return Fail("writing the result");
        }
        if (!out.empty()) {
            const ssize_t k = ::write(master, out.data(), out.size());
            if (k > 0) out.erase(0, static_cast<size_t>(k));
        }
    }
    return 0;
}

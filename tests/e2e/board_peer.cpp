// A board on a pseudo-terminal of its own, in a process of its own, for the
// end-to-end paste tests: the demo's slow line editor in one of its forms
// (or a fast one that answers at once), on the master side. It keeps the
// slave open itself, so the line never hangs up when the terminal closes
// and opens the port again, just as a board on a serial cable does not
// notice. What it stores, what it lost and how long the paste took go to
// DIR/result when a line of a single "." ends the session.
//
//   vexlume_board_peer plain|quiet|fast DIR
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

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/demo/slow_editor.h"
#include "platform/system_tick_source.h"

namespace {

constexpr vex::demo::SlowForm kFast{"FAST", vex::demo::kMaxSlowFifo, 0, 0, false, false};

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
        std::fprintf(stderr, "usage: vexlume_board_peer plain|quiet|fast DIR\n");
        return 2;
    }
    const std::string formName = argv[1], dir = argv[2];
    const vex::demo::SlowForm* form = formName == "fast" ? &kFast : vex::demo::FindSlowForm(formName);
    if (!form || formName.empty()) {
        std::fprintf(stderr, "board_peer: no form %s\n", argv[1]);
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

    vex::SystemTickSource ticks;
    vex::demo::SlowEditor editor(ticks);
    std::string out;
    editor.Begin(out, *form);
    using Clock = std::chrono::steady_clock;
    Clock::time_point first{}, last{};
    bool started = false, done = false;
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{sigFd, POLLIN, 0}, {master, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0}};
        const int wait = done ? -1 : editor.MsToNextWork();  // an ended session has no work
        if (::poll(fds, 2, wait < 0 ? 1000 : wait) < 0 && errno != EINTR) return Fail("poll");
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
        for (ssize_t i = 0; i < n; ++i) {
            if (!started) first = Clock::now(), started = true;
            last = Clock::now();
            editor.Arrive(static_cast<uint8_t>(buf[i]));
        }
        if (editor.Run(out) && !done) {
            done = true;
            const double ms = std::chrono::duration<double, std::milli>(last - first).count();
            char head[160];
            std::snprintf(head, sizeof head, "%u lines, %u characters stored, %u lost, %.0f ms\n", editor.Lines(),
                          editor.Characters(), editor.Lost(), ms);
            if (!WriteFileAtomically(dir + "/result", head + editor.Program())) return Fail("writing the result");
        }
        if (!out.empty()) {
            const ssize_t k = ::write(master, out.data(), out.size());
            if (k > 0) out.erase(0, static_cast<size_t>(k));
        }
    }
    return 0;
}

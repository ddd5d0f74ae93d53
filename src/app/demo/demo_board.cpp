#include "app/demo/demo_board.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "app/demo/board_session.h"
#include "platform/system_tick_source.h"

namespace vex {

namespace {

// While nobody has the slave open the master reports a hang-up on every
// poll, so the board looks for a terminal at this interval instead.
constexpr int kLookForTerminalMs = 50;
// The board stops reading while this much output waits: a terminal that
// does not read cannot make it queue without bound.
constexpr size_t kMaxQueued = 64 * 1024;

bool HungUp(short revents) { return revents & (POLLHUP | POLLERR | POLLNVAL); }

// The line as a real board's UART would have it: no echo, no line editing,
// no translation. Set once here, it holds for every later opener.
bool MakeRaw(const char* slavePath) {
    const int fd = ::open(slavePath, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio;
    bool ok = ::tcgetattr(fd, &tio) == 0;
    if (ok) {
        ::cfmakeraw(&tio);
        ok = ::tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool DemoBoard::Fail(const char* step) {
    error_ = std::string("demo board: ") + step + " failed: " + ::strerror(errno);
    if (master_ >= 0) ::close(master_);
    if (wake_ >= 0) ::close(wake_);
    master_ = wake_ = -1;
    return false;
}

bool DemoBoard::Start(std::string& slavePath) {
    Stop();
    error_.clear();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) return Fail("posix_openpt");
    if (::grantpt(master_) != 0) return Fail("grantpt");
    if (::unlockpt(master_) != 0) return Fail("unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return Fail("ptsname");
    if (!MakeRaw(name)) return Fail("setting the line raw");
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return Fail("eventfd");
    try {
        thread_ = std::thread(&DemoBoard::Run, this);
    } catch (const std::system_error& e) {
        errno = e.code().value();
        return Fail("starting the board's thread");
    }
    slavePath = name;
    return true;
}

void DemoBoard::Stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (master_ >= 0) ::close(master_);
    if (wake_ >= 0) ::close(wake_);
    master_ = wake_ = -1;
}

void DemoBoard::Run() {
    // Signals are for the program's main thread, which closes the window.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    SystemTickSource ticks;
    demo::BoardSession session(ticks);
    std::string& out = session.Outbox();
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{wake_, POLLIN, 0}, {master_, 0, 0}};
        int timeout = kLookForTerminalMs;
        if (session.Connected()) {
            fds[1].events = static_cast<short>((out.size() < kMaxQueued ? POLLIN : 0) | (out.empty() ? 0 : POLLOUT));
            timeout = session.MsToNextWork();
        }
        // Until a terminal opens the slave, only the wake-up is waited for.
        const int polled = ::poll(fds, session.Connected() ? 2 : 1, timeout);
        if (polled < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) break;

        if (!session.Connected()) {
            // Asked for no events, poll reports only the hang-up, if any.
            pollfd line{master_, 0, 0};
            if (::poll(&line, 1, 0) < 0 || HungUp(line.revents)) continue;
            session.Connect();
        }
        bool lost = HungUp(fds[1].revents) && !(fds[1].revents & POLLIN);
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                session.Receive(std::string_view(buf, static_cast<size_t>(n)));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                lost = true;
        }
        session.Tick();
        if (!lost && !out.empty()) {
            const ssize_t n = ::write(master_, out.data(), out.size());
            if (n > 0)
                out.erase(0, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                lost = true;
        }
        if (lost) {
            // The terminal closed the line: what it left unread goes too,
            // and the next terminal to open it is greeted afresh.
            session.Disconnect();
            ::tcflush(master_, TCIOFLUSH);
            ++hangUps_;
        }
    }
}

}  // namespace vex

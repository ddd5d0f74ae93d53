// A pseudo-terminal pair standing in for a serial line: the terminal opens
// the slave by its path like any port, the test plays the remote device on
// the master. PtyTerminal is a TestTerminal whose device is the real one.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>

#include "platform/posix_serial_device.h"
#include "platform/uucp_lock.h"
#include "serial/serial_port.h"
#include "terminal_fixture.h"

namespace vex::test {

// The line most tests open: 38400 8N1, no flow control.
inline constexpr LineSettings kLineSettings{.BaudRate = 38400};
// A line at baud, 8N1 unless told, as the connect command would ask for it.
inline constexpr LineSettings Line(uint32_t baud, uint8_t data = 8, char parity = 'n', uint8_t stop = 1,
                                   LineFlow flow = LineFlow::None) {
    return LineSettings{.BaudRate = baud,
                        .ByteSize = data,
                        .Parity = parity,
                        .StopBits = stop,
                        .CtsFlow = flow == LineFlow::RtsCts,
                        .XonXoff = flow == LineFlow::XonXoff};
}
// A line as a table of expected lines reads it: "9600 7E1", then " rtscts"
// or " xonxoff"; "none" when there is no line.
inline std::string LineText(const std::optional<LineSettings>& line) {
    if (!line) return "none";
    std::string s = std::to_string(line->BaudRate) + " " + std::to_string(line->ByteSize);
    s += static_cast<char>(line->Parity - 'a' + 'A');
    s += std::to_string(line->StopBits);
    if (line->CtsFlow) s += " rtscts";
    if (line->XonXoff) s += " xonxoff";
    return s;
}

// Descriptors an open port takes: its own, and the watch of who opens it
// after us (DeviceHoldersWatch).
inline constexpr int kFdsPerPort = 2;

// Entries in /proc/self/fd: the same before and after shows nothing leaked.
inline int OpenFdCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Waits (bounded) until fd has at least n bytes to read: bytes written on
// one side of a pty reach the other through a kernel work queue.
inline int WaitForWaiting(int fd, int n) {
    int waiting = 0;
    for (int i = 0; i < 2000; ++i) {
        if (ioctl(fd, FIONREAD, &waiting) != 0) return -1;
        if (waiting >= n) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waiting;
}

struct Pty {
    Pty() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
            name = ttyname(slave);
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty() {
        CloseMaster();
        if (slave >= 0) close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void CloseMaster() {
        if (master >= 0) close(master);
        master = -1;
    }
    // The remote device sends; waits until the port side can read it all.
    bool Send(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t k = write(master, bytes.data() + done, bytes.size() - done);
            if (k <= 0) return false;
            done += static_cast<size_t>(k);
        }
        return WaitForWaiting(slave, static_cast<int>(bytes.size())) >= static_cast<int>(bytes.size());
    }
    // What the port has sent so far.
    std::string Received() {
        std::string out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            ssize_t k = read(master, buf, sizeof buf);
            if (k <= 0) break;
            out.append(buf, static_cast<size_t>(k));
        }
        return out;
    }

    // What the port has sent, waiting (bounded) until at least n bytes are
    // there: the pty moves bytes on a kernel work queue, late on a busy machine.
    std::string ReceivedAtLeast(size_t n) {
        std::string out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        for (int waits = 0; out.size() < n && waits < 100; ++waits) {
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            ssize_t k = read(master, buf, sizeof buf);
            if (k <= 0) break;
            out.append(buf, static_cast<size_t>(k));
        }
        return out + Received();
    }

    // A slow remote device: takes at most n of the bytes the port has sent.
    std::string Take(size_t n) {
        std::string out(n, '\0');
        ssize_t k = n ? read(master, out.data(), n) : 0;
        out.resize(k > 0 ? static_cast<size_t>(k) : 0);
        return out;
    }

    int master = -1;
    int slave = -1;
    std::string name;
};

// Another program holding a port: a child process that keeps the given
// open files of ours (every other one closed, so it holds only what it is
// given) and waits until it is killed.
class HoldingProcess {
public:
    explicit HoldingProcess(std::initializer_list<int> fds) {
        int keep[8];
        size_t n = 0;
        for (int fd : fds)
            if (n < 7) keep[n++] = fd;
        int ready[2];
        if (pipe(ready) != 0) return;
        keep[n++] = ready[1];
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls in the child of a threaded test.
            for (int fd = 3; fd < 4096; ++fd) {
                bool kept = false;
                for (size_t i = 0; i < n; ++i) kept = kept || keep[i] == fd;
                if (!kept) close(fd);
            }
            const char b = 1;
            [[maybe_unused]] ssize_t w = write(ready[1], &b, 1);
            close(ready[1]);
            for (;;) pause();
        }
        close(ready[1]);
        // Back only once the child holds nothing but what it was given.
        char b;
        [[maybe_unused]] ssize_t r = read(ready[0], &b, 1);
        close(ready[0]);
    }
    ~HoldingProcess() { Kill(); }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // Ends it as SIGKILL does, with no chance to clean up.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

struct PtyTerminal {
    // The lock files go where the system keeps them unless a test says otherwise.
    explicit PtyTerminal(std::string lockDirectory = SystemLockDirectory()) : dev(std::move(lockDirectory)) {
        tt.t.io.device = &dev;
    }
    ~PtyTerminal() { ClosePort(tt.t); }

    void Open(const LineSettings& line = kLineSettings) { OpenPort(tt.t, pty.name, line); }
    Terminal& term() { return tt.t; }

    TestTerminal tt;
    PosixSerialDevice dev;
    Pty pty;
};

}  // namespace vex::test

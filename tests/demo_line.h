// The terminal's side of the demo board's line, played by a test: opens the
// slave like a port, types lines, answers the size and cursor requests the
// way a terminal with 8 x 12 cells would, and keeps everything the board sent.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

namespace vex::test {

inline bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The terminal's side of the line, played by the test: it answers the size
// and cursor requests the way a terminal with 8 x 12 cells would.
class FakeTerminalLine {
public:
    static constexpr char kSizeAnswer[] = "640, 288\r";
    static constexpr char kCursorAnswer[] = "\x1b[7;12R";

    explicit FakeTerminalLine(const std::string& path) {
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~FakeTerminalLine() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    void Send(std::string_view bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!bytes.empty() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = write(fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<size_t>(n));
            } else {
                // The board echoes; reading keeps it listening.
                ReadFor(std::chrono::milliseconds(5));
            }
        }
    }

    // Reads until the output ends with the prompt (or a deadline passes);
    // returns what came since the last call.
    std::string UntilPrompt() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!EndsWith(all_, "> ") && std::chrono::steady_clock::now() < deadline)
            ReadFor(std::chrono::milliseconds(20));
        std::string fresh = all_.substr(taken_);
        taken_ = all_.size();
        return fresh;
    }

    // Types a line and returns the board's whole answer up to its next prompt.
    std::string Run(std::string_view line) {
        UntilPrompt();
        Send(line);
        Send("\r");
        const size_t before = all_.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The echo of the CR comes first; the answer ends with the prompt.
        while ((all_.size() < before + 2 || !EndsWith(all_, "> ")) && std::chrono::steady_clock::now() < deadline)
            ReadFor(std::chrono::milliseconds(20));
        return UntilPrompt();
    }

    void ReadFor(std::chrono::milliseconds wait) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN)) return;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        all_.append(buf, static_cast<size_t>(n));
        AnswerRequests();
    }

    const std::string& All() const { return all_; }
    int fd = -1;

private:
    void AnswerRequests() {
        for (;;) {
            const size_t size = all_.find("\x10?\r", sizeScanned_);
            const size_t cursor = all_.find("\x1b[6n", cursorScanned_);
            if (size == std::string::npos && cursor == std::string::npos) break;
            if (size != std::string::npos) {
                sizeScanned_ = size + 3;
                WriteAll(kSizeAnswer);
            }
            if (cursor != std::string::npos) {
                cursorScanned_ = cursor + 4;
                WriteAll(kCursorAnswer);
            }
        }
        // A request cut by a read is found whole on the next one.
        sizeScanned_ = std::max(sizeScanned_, all_.size() > 2 ? all_.size() - 2 : 0);
        cursorScanned_ = std::max(cursorScanned_, all_.size() > 3 ? all_.size() - 3 : 0);
    }
    void WriteAll(std::string_view s) { [[maybe_unused]] ssize_t n = write(fd, s.data(), s.size()); }

    std::string all_;
    size_t taken_ = 0;
    size_t sizeScanned_ = 0;
    size_t cursorScanned_ = 0;
};

}  // namespace vex::test

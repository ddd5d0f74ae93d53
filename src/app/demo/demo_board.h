// The demo board: a simulated board on the master side of a pseudo-terminal
// pair of its own, run on a thread of its own. The program opens the slave
// by its path like any serial port, so everything the board sends takes the
// same road as a real board's bytes. Start and Stop are called by the
// program's main thread (not from a signal handler); the session itself
// lives only on the board's thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace vex {

class DemoBoard {
public:
    DemoBoard() = default;
    ~DemoBoard() { Stop(); }
    DemoBoard(const DemoBoard&) = delete;
    DemoBoard& operator=(const DemoBoard&) = delete;

    // Makes the pair, puts its line in raw mode and starts the board, which
    // greets each time a terminal opens the slave. slavePath receives the
    // slave's path (/dev/pts/N). False, with LastError(), when the pair or
    // the thread cannot be made; nothing is then left open. A board that is
    // running is stopped first.
    bool Start(std::string& slavePath);

    // Ends the board's thread, waits for it and closes the pair; a terminal
    // still on the slave sees its line hang up. Safe without Start and twice.
    void Stop();

    bool Running() const { return thread_.joinable(); }
    // How many times a terminal has closed the line and the board has seen
    // it: the next opener is greeted afresh. Any thread.
    int HangUpsSeen() const { return hangUps_.load(); }
    const std::string& LastError() const { return error_; }

private:
    void Run();
    bool Fail(const char* step);

    int master_ = -1;
    int wake_ = -1;  // an eventfd that Stop signals
    std::thread thread_;
    std::string error_;
    std::atomic<int> hangUps_{0};
};

}  // namespace vex

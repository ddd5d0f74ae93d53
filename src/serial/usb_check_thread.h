// The port-loss watcher's check, and the thread that runs it. The main
// window makes one TUSBcheckThread at start-up and destroys it at exit;
// CheckPortOnce runs on that thread (a test may call it on its own).
//
// The check touches only CommState, CommHandle and CommErrorText, and only
// while CommState is 1 (verifying), when the GUI thread leaves the port
// alone. Every write it makes is conditional on what it saw: the state goes
// 1 -> 2 or 1 -> 0 by compare-and-swap, and the handle is closed only if it
// is still the one checked, so a close by the GUI thread during the check
// (the window closing) is never undone. The GUI thread does not open a port
// while a check may be under way (connecting is not offered at 1, and a
// close at 1 is the window's), so the number checked is not a new port's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "model/link_state.h"
#include "seams/serial_device.h"

namespace vex {

inline constexpr char kUnpluggedText[] = "Serial I/O error: USB port unplugged";

// While CommState is 1: reads the port's line settings and writes them back.
// Both work: CommState 2. Either fails: the port is closed, kUnpluggedText
// left for the receive pump, then CommState 0. Returns whether it checked.
bool CheckPortOnce(LinkState& link, SerialDevice& device);

class TUSBcheckThread {
public:
    // No period: the thread sleeps until the link's VerifyBell rings (CommState
    // went to 1, or Wake), so an idle window's thread never wakes to look.
    static constexpr std::chrono::milliseconds kOnSignal{-1};
    // The most a check may lag CommState going to 1; on the bell it runs
    // at once.
    static constexpr std::chrono::milliseconds kPeriod{100};

    // Starts at once; checks on every ring of the bell and, given a period
    // of zero or more, also every period.
    TUSBcheckThread(LinkState& link, SerialDevice& device, std::chrono::milliseconds period = kOnSignal);
    // Stops and waits: a check under way finishes first, and the thread
    // never outlives the terminal it checks.
    ~TUSBcheckThread();
    TUSBcheckThread(const TUSBcheckThread&) = delete;
    TUSBcheckThread& operator=(const TUSBcheckThread&) = delete;

    // Checks now rather than at the end of the period.
    void Wake();

    // Rounds finished so far: two more than a moment ago means no check
    // begun before that moment is still under way.
    uint64_t Rounds() const { return rounds_.load(); }

private:
    void Execute();

    LinkState& link_;
    SerialDevice& device_;
    const std::chrono::milliseconds period_;
    std::atomic<bool> stop_{false};
    uint64_t seen_;  // the bell's rings the thread has answered; its own
    std::atomic<uint64_t> rounds_{0};
    std::thread thread_;  // last: starts once everything above is set
};

}  // namespace vex

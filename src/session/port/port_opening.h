// An open on a thread of its own, for a port that takes long to open: a
// network port's name lookup, connect and the server's answers, bounded by
// the device but seconds long. The window goes on meanwhile (keys, paint);
// the terminal stays offline until the GUI thread takes the outcome and
// installs it. Start, Take and Abandon are called on the GUI thread; the
// worker touches only the device and its own job.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "serial/serial_port.h"

namespace vex {

class SettingsStore;

// The setting that bounds a network port's name lookup and connect, in
// seconds; 5 when missing or not positive.
inline constexpr char kConnectTimeoutSetting[] = "ConnectTimeoutSeconds";
inline constexpr uint32_t kDefaultConnectTimeoutSeconds = 5;
uint32_t ConnectBoundFromSettings(SettingsStore& settings);

class PortOpening {
public:
    explicit PortOpening(SerialDevice& device) : device_(device) {}
    // Cancels the device's waits, so the opens still under way end now
    // rather than at their bound, then joins them and closes what they
    // opened: no thread outlives the device, and a window closed during a
    // connect goes at once. The device is not used for waiting again.
    ~PortOpening();
    PortOpening(const PortOpening&) = delete;
    PortOpening& operator=(const PortOpening&) = delete;

    // Opens port with settings on a new thread; an open still under way is
    // abandoned first.
    void Start(const std::string& port, const LineSettings& settings);
    // Whether an open was started and its outcome not yet taken.
    bool Running() const { return current_ != nullptr; }
    // The outcome once the open has finished; nothing while it runs.
    std::optional<OpenedPort> Take();
    // Forgets the open under way: what it opens is closed when it finishes.
    void Abandon();

private:
    struct Job;
    void Reap();

    SerialDevice& device_;
    std::shared_ptr<Job> current_;
    std::list<std::pair<std::shared_ptr<Job>, std::thread>> jobs_;
};

}  // namespace vex

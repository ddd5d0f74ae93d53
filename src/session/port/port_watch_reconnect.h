// Opening the port again when its adapter comes back after a loss. The
// window connects and disconnects through PortReconnect, so it knows which
// port the user wants; when that port is lost (a failed read or write, or
// the watcher's "USB port unplugged") and the same device reappears within
// the window the user set, it is opened again with the same settings. The
// same device is the same /dev/serial/by-id name where the device has one
// (so an adapter that comes back as another ttyUSB is still found), else
// the same path.
//
// Nothing spins while waiting: the window's Timer1 tick calls Tick, which
// looks at the path at most every kLookIntervalMs (one stat), or at once
// after a device notification; an open is tried only when the device has
// been seen to go and come back, the system reported a device change, or
// the loss was a write stall (the device is still there, only its far end
// had stopped taking bytes), and a failed try is repeated at most every kRetryIntervalMs, however many
// notices come. A failed try leaves no message: the loss's own message
// stays the one pending. A try that opens the port closes the loss's box.
//
// A network port (tcp://, telnet://, rfc2217://, unix:) has no device to
// watch: after a loss it is tried again every kRetryIntervalMs within the
// window the user set, each try opened off the GUI thread (PortOpening), as the
// user's own connect to it is.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/serial_device_names.h"
#include "session/port/port_opening.h"

namespace vex {

class SettingsStore;
class Terminal;

// The setting that turns reconnecting on: seconds to wait for the device.
inline constexpr char kReconnectSetting[] = "ReconnectSeconds";
// How long to wait when reconnecting is turned on without a time.
inline constexpr uint32_t kDefaultReconnectSeconds = 120;

// The reconnect window in milliseconds from the settings; 0 (off) when the
// value is missing or not positive.
uint32_t ReconnectWindowFromSettings(SettingsStore& settings);

enum class ReconnectState {
    Idle,         // nothing to say: offline, online, or reconnecting off
    Waiting,      // the port was lost; waiting for the device to return
    Reconnected,  // opened again, kNoticeMs ago at most
    GaveUp,       // the device did not return in time, kNoticeMs ago at most
    Connecting,   // the user's connect to a network port is under way
};

class PortReconnect {
public:
    static constexpr uint32_t kLookIntervalMs = 250;
    static constexpr uint32_t kRetryIntervalMs = 1000;
    static constexpr uint32_t kNoticeMs = 5000;

    explicit PortReconnect(Terminal& t, std::string byIdDir = kSerialByIdDir);

    // How long after a loss the device may take to return; 0 turns
    // reconnecting off (the default) and ends any wait.
    void SetWindow(uint32_t ms);
    uint32_t Window() const { return windowMs_; }

    // The user's connect: OpenPort, and on success this is the port to
    // bring back after a loss. A network port is opened off the GUI thread
    // and goes online at a later Tick (Connecting meanwhile). True when the
    // port is online or being connected.
    bool Connect(const std::string& portName, const LineSettings& line);
    // The user's disconnect (and the window's close): ClosePort, and the
    // port is not brought back.
    void Disconnect();

    // A device came or went; cheap, so a storm of them costs nothing.
    void DeviceChanged();
    // Every Timer1 tick.
    void Tick();

    ReconnectState State() const { return state_; }
    // For the status line: "waiting for ttyUSB0", "reconnected to ttyUSB0",
    // "ttyUSB0 did not return", "connecting to tcp://h:1"; empty when Idle.
    std::string StatusText() const;

private:
    void Enter(ReconnectState s, uint32_t now);
    void Armed(const std::string& portName, const LineSettings& line);
    void Finish(const OpenedPort& opened, uint32_t now);
    void TryAgain(const std::string& name, uint32_t now);
    // A try after a loss: open() and its outcome, the loss's message kept
    // as the one shown unless the port is back.
    void EndTry(const std::string& name, uint32_t now, const std::function<void()>& open);
    void Look(uint32_t now);
    std::string NameToOpen() const;

    Terminal& t_;
    const std::string byIdDir_;
    uint32_t windowMs_ = 0;

    // The port the user connected to.
    bool armed_ = false;
    std::string port_;
    LineSettings settings_;
    std::string real_;       // its device, links resolved, when it was opened
    std::string byId_;       // its by-id link, or empty
    std::string watchPath_;  // what must reappear: byId_, else the path
    std::string shownName_;  // the name in the status text

    ReconnectState state_ = ReconnectState::Idle;
    uint32_t since_ = 0;  // when state_ was entered
    uint32_t lostAt_ = 0;
    uint32_t lastLook_ = 0;
    uint32_t lastTry_ = 0;
    bool tried_ = false;
    bool goneSinceTry_ = false;      // the path was missing at a look since the last try
    bool activitySinceTry_ = false;  // a device notice since the loss or the last try
    bool nudged_ = false;            // a notification since the last look

    PortOpening opening_;      // a network port's open under way
    bool userOpen_ = false;    // it is the user's connect, not a retry
    std::string openingPort_;  // what it opens
    LineSettings openingSettings_;
};

}  // namespace vex

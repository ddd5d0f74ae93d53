#include "session/port/port_watch_reconnect.h"

#include <algorithm>

#include "base/port_address.h"
#include "model/terminal.h"
#include "seams/settings_store.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

constexpr char kDevPrefix[] = "/dev/";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

uint32_t ReconnectWindowFromSettings(SettingsStore& settings) {
    const std::optional<int32_t> seconds = settings.ReadInteger(kReconnectSetting);
    if (!seconds || *seconds <= 0) return 0;
    // Kept below the tick counter's half range, so Elapsed stays meaningful.
    constexpr int32_t kMaxSeconds = 24 * 60 * 60;
    return static_cast<uint32_t>(std::min(*seconds, kMaxSeconds)) * 1000u;
}

PortReconnect::PortReconnect(Terminal& t, std::string byIdDir)
    : t_(t), byIdDir_(std::move(byIdDir)), opening_(*t.io.device) {}

void PortReconnect::SetWindow(uint32_t ms) {
    windowMs_ = ms;
    if (ms == 0 && state_ == ReconnectState::Waiting) {
        armed_ = false;
        opening_.Abandon();
        state_ = ReconnectState::Idle;
    }
}

void PortReconnect::Enter(ReconnectState s, uint32_t now) {
    state_ = s;
    since_ = now;
}

bool PortReconnect::Connect(const std::string& portName, const LineSettings& settings) {
    armed_ = false;
    state_ = ReconnectState::Idle;
    opening_.Abandon();
    if (IsNetworkPortName(portName)) {
        // Offline while it connects; whatever was open is closed now, as
        // OpenPort would.
        ClosePort(t_);
        userOpen_ = true;
        openingPort_ = portName;
        openingSettings_ = settings;
        port_ = portName;
        opening_.Start(portName, settings);
        Enter(ReconnectState::Connecting, t_.Now());
        return true;
    }
    OpenPort(t_, portName, settings);
    if (t_.link.CommState.load() != kOnline) return false;
    Armed(portName, settings);
    return true;
}

void PortReconnect::Armed(const std::string& portName, const LineSettings& settings) {
    armed_ = true;
    port_ = portName;
    settings_ = settings;
    shownName_ = portName;
    if (IsNetworkPortName(portName)) {
        real_.clear();
        byId_.clear();
        watchPath_.clear();
        return;
    }
    const std::string path = DevicePath(portName);
    real_ = RealDevicePath(path);
    byId_ = StartsWith(path, byIdDir_ + "/") ? path : FindByIdName(real_, byIdDir_);
    watchPath_ = byId_.empty() ? path : byId_;
}

void PortReconnect::Disconnect() {
    armed_ = false;
    state_ = ReconnectState::Idle;
    opening_.Abandon();
    ClosePort(t_);
}

// A network port's open has finished: the user's connect goes online or
// leaves its failure to be shown; a retry after a loss, as Look's own.
void PortReconnect::Finish(const OpenedPort& opened, uint32_t now) {
    if (t_.link.CommState.load() != kOffline) {
        // Opened by other means meanwhile: this one is not wanted.
        if (opened.Ok()) t_.io.device->Close(opened.handle);
        return;
    }
    if (userOpen_) {
        InstallPort(t_, openingPort_, opened);
        state_ = ReconnectState::Idle;
        if (t_.link.CommState.load() == kOnline) Armed(openingPort_, openingSettings_);
        return;
    }
    EndTry(openingPort_, now, [&] { InstallPort(t_, openingPort_, opened); });
}

void PortReconnect::DeviceChanged() {
    activitySinceTry_ = true;
    nudged_ = true;
}

void PortReconnect::Tick() {
    const uint32_t now = t_.Now();
    if (std::optional<OpenedPort> opened = opening_.Take()) Finish(*opened, now);
    if (state_ == ReconnectState::Connecting) {
        if (!opening_.Running()) state_ = ReconnectState::Idle;
        return;
    }
    const int32_t comm = t_.link.CommState.load();
    if (state_ == ReconnectState::Waiting) {
        if (comm != kOffline) {
            state_ = ReconnectState::Idle;  // opened by other means meanwhile
        } else if (now - lostAt_ >= windowMs_) {
            armed_ = false;
            opening_.Abandon();
            Enter(ReconnectState::GaveUp, now);
        } else if (nudged_ || now - lastLook_ >= kLookIntervalMs) {
            Look(now);
        }
        return;
    }
    if (state_ != ReconnectState::Idle && now - since_ >= kNoticeMs) state_ = ReconnectState::Idle;
    if (!armed_ || comm != kOffline) return;
    // Lost: a connection the user did not end is offline.
    if (windowMs_ == 0) {
        armed_ = false;
        return;
    }
    Enter(ReconnectState::Waiting, now);
    lostAt_ = now;
    tried_ = false;
    goneSinceTry_ = false;
    // The port is tried at once if its path is there, then on the usual
    // schedule: a device that stopped taking bytes never vanishes, and one
    // that came back before the loss was noticed (a quick replug, a new
    // pseudo-terminal under the same link) will not vanish again.
    activitySinceTry_ = true;
    Look(now);
}

std::string PortReconnect::NameToOpen() const {
    if (byId_.empty()) return port_;
    const std::string now = RealDevicePath(byId_);
    if (now == real_) return port_;
    // The adapter came back under another tty name: open that one, named as
    // the user named ports (a bare name stands for one under /dev/).
    if (port_.find('/') == std::string::npos && StartsWith(now, kDevPrefix)) return now.substr(sizeof kDevPrefix - 1);
    return now;
}

void PortReconnect::TryAgain(const std::string& name, uint32_t now) {
    tried_ = true;
    lastTry_ = now;
    goneSinceTry_ = false;
    activitySinceTry_ = false;
    userOpen_ = false;
    openingPort_ = name;
    openingSettings_ = settings_;
    opening_.Start(name, settings_);
}

void PortReconnect::Look(uint32_t now) {
    lastLook_ = now;
    nudged_ = false;
    if (watchPath_.empty()) {
        // A network port: no device to see come back, so it is tried once
        // a second; a try under way is waited for.
        if (!opening_.Running() && (!tried_ || now - lastTry_ >= kRetryIntervalMs)) TryAgain(port_, now);
        return;
    }
    if (!PathExists(watchPath_)) {
        goneSinceTry_ = true;
        return;
    }
    // A fresh appearance, or the first device notice since the loss, is
    // tried at once; after that a device that will not open is tried again
    // once a second, however many notices come.
    const bool due = goneSinceTry_ || (tried_ ? now - lastTry_ >= kRetryIntervalMs : activitySinceTry_);
    if (!due) return;
    tried_ = true;
    lastTry_ = now;
    goneSinceTry_ = false;
    activitySinceTry_ = false;

    const std::string name = NameToOpen();
    EndTry(name, now, [&] { OpenPort(t_, name, settings_); });
}

void PortReconnect::EndTry(const std::string& name, uint32_t now, const std::function<void()>& open) {
    PendingText& pending = t_.link.CommErrorText;
    const std::string lossText = pending.Take();
    open();
    pending.Take();  // a failed try's own text: the loss's message stays the one shown
    if (t_.link.CommState.load() == kOnline) {
        // The loss is over: its box goes, and a message not yet shown is
        // not shown (the status line says "reconnected").
        t_.io.messages->WithdrawPortError();
        shownName_ = name;
        Enter(ReconnectState::Reconnected, now);
        return;
    }
    if (!lossText.empty()) pending.Set(lossText);
}

std::string PortReconnect::StatusText() const {
    switch (state_) {
        case ReconnectState::Idle: return {};
        case ReconnectState::Waiting: return "waiting for " + port_;
        case ReconnectState::Reconnected: return "reconnected to " + shownName_;
        case ReconnectState::GaveUp: return port_ + " did not return";
        case ReconnectState::Connecting: return "connecting to " + port_;
    }
    return {};
}

}  // namespace vex

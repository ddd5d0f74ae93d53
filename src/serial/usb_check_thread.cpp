#include "serial/usb_check_thread.h"

#include "model/terminal.h"
#include "serial/serial_port.h"

namespace vex {

bool CheckPortOnce(Terminal& t) {
    LinkState& s = t.link;
    if (s.CommState.load() != kVerifying) return false;
    const SerialDevice::Handle h = s.CommHandle.load();
    bool alive = false;
    try {
        LineSettings settings;
        SerialDevice& dev = *t.io.device;
        alive = h != SerialDevice::kInvalidHandle && dev.GetLineSettings(h, settings) && dev.Configure(h, settings);
    } catch (...) {
        alive = false;
    }
    int32_t verifying = kVerifying;
    if (alive) {
        s.CommState.compare_exchange_strong(verifying, kOnline);
        return true;
    }
    // Not the handle we checked any more: the GUI thread has closed the
    // port, and what follows is its business.
    if (!CloseCommHandleIfStill(t, h)) return true;
    // The text before the state: the pump may look as soon as it reads 0.
    s.CommErrorText.Set(kUnpluggedText);
    s.CommState.compare_exchange_strong(verifying, kOffline);
    return true;
}

TUSBcheckThread::TUSBcheckThread(Terminal& t, std::chrono::milliseconds period)
    : t_(t), period_(period), seen_(t.link.VerifyBell.Rings()), thread_([this] { Execute(); }) {}

TUSBcheckThread::~TUSBcheckThread() {
    stop_ = true;
    t_.link.VerifyBell.Ring();
    thread_.join();
}

void TUSBcheckThread::Wake() { t_.link.VerifyBell.Ring(); }

void TUSBcheckThread::Execute() {
    for (;;) {
        seen_ = t_.link.VerifyBell.WaitPast(seen_, [this] { return stop_.load(); }, period_);
        if (stop_) break;
        CheckPortOnce(t_);
        ++rounds_;
    }
}

}  // namespace vex

#include "serial/usb_check_thread.h"

#include "serial/serial_port.h"

namespace vex {

bool CheckPortOnce(LinkState& s, SerialDevice& dev) {
    if (s.CommState.load() != kVerifying) return false;
    const SerialDevice::Handle h = s.CommHandle.load();
    bool alive = false;
    try {
        LineSettings settings;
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
    if (!CloseCommHandleIfStill(s, dev, h)) return true;
    // The text before the state: the pump may look as soon as it reads 0.
    s.CommErrorText.Set(kUnpluggedText);
    s.CommState.compare_exchange_strong(verifying, kOffline);
    return true;
}

TUSBcheckThread::TUSBcheckThread(LinkState& link, SerialDevice& device, std::chrono::milliseconds period)
    : link_(link), device_(device), period_(period), seen_(link.VerifyBell.Rings()), thread_([this] { Execute(); }) {}

TUSBcheckThread::~TUSBcheckThread() {
    stop_ = true;
    link_.VerifyBell.Ring();
    thread_.join();
}

void TUSBcheckThread::Wake() { link_.VerifyBell.Ring(); }

void TUSBcheckThread::Execute() {
    for (;;) {
        seen_ = link_.VerifyBell.WaitPast(
            seen_, [this] { return stop_.load(); }, period_);
        if (stop_) break;
        CheckPortOnce(link_, device_);
        ++rounds_;
    }
}

}  // namespace vex

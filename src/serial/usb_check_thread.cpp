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
    : t_(t), period_(period), thread_([this] { Execute(); }) {}

TUSBcheckThread::~TUSBcheckThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TUSBcheckThread::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

void TUSBcheckThread::Execute() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, period_, [this] { return stop_ || woken_; });
        if (stop_) break;
        woken_ = false;
        lock.unlock();
        CheckPortOnce(t_);
        ++rounds_;
        lock.lock();
    }
}

}  // namespace vex

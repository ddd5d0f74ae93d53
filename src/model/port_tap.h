// The port tap: lets tools watch every byte that passes the port, received
// and sent, without standing in its way. The serial link calls it on the GUI
// thread: Received from ReadPortInto with the bytes as read from the driver
// (before the ring, and before any receive divert decides where they go),
// Sent from the write queue's drain with the bytes the driver took. Observers
// (the hex view, a paste's echo matching, a listing capture) register on the
// terminal (`t.tap`) and are called in the order they were added.
//
// With nobody listening a notice costs one test of a count that is almost
// always zero. The list is a fixed array: registering allocates nothing, and
// a terminal reset (ResetRecords) leaves it alone.
#pragma once

#include <array>
#include <cstdint>

namespace vex {

// `PortObserver`: one watcher of the port's bytes. The bytes are the link's
// own buffer, valid only during the call; an observer copies what it keeps,
// must not write to the port from the call, and must not add or remove
// observers from it.
class PortObserver {
public:
    virtual ~PortObserver() = default;
    // count >= 1 bytes read from the port at tick.
    virtual void Received(const uint8_t* bytes, uint32_t count, uint32_t tick) = 0;
    // count >= 1 bytes the driver took at tick, in the order they go out.
    virtual void Sent(const uint8_t* bytes, uint32_t count, uint32_t tick) = 0;
};

// `PortTap` (`t.tap`): the terminal's list of port observers.
class PortTap {
public:
    static constexpr uint32_t kMaxObservers = 8;

    // False when the list is full or the observer is already in it.
    bool Add(PortObserver* observer) {
        if (observer == nullptr || count_ == kMaxObservers || Has(observer)) return false;
        observers_[count_++] = observer;
        return true;
    }
    // Removing one that is not listed does nothing.
    void Remove(PortObserver* observer) {
        for (uint32_t i = 0; i < count_; ++i) {
            if (observers_[i] != observer) continue;
            for (uint32_t j = i + 1; j < count_; ++j) observers_[j - 1] = observers_[j];
            observers_[--count_] = nullptr;
            return;
        }
    }
    bool Has(const PortObserver* observer) const {
        for (uint32_t i = 0; i < count_; ++i)
            if (observers_[i] == observer) return true;
        return false;
    }
    bool Listening() const { return count_ != 0; }

    // The serial link's notices; the tick is taken only when somebody listens.
    template <typename TickFn>
    void Received(const uint8_t* bytes, uint32_t count, TickFn&& tick) {
        if (count_ != 0 && count != 0) [[unlikely]]
            NotifyReceived(bytes, count, tick());
    }
    template <typename TickFn>
    void Sent(const uint8_t* bytes, uint32_t count, TickFn&& tick) {
        if (count_ != 0 && count != 0) [[unlikely]]
            NotifySent(bytes, count, tick());
    }

private:
    [[gnu::noinline]] void NotifyReceived(const uint8_t* bytes, uint32_t count, uint32_t tick) const {
        for (uint32_t i = 0; i < count_; ++i) observers_[i]->Received(bytes, count, tick);
    }
    [[gnu::noinline]] void NotifySent(const uint8_t* bytes, uint32_t count, uint32_t tick) const {
        for (uint32_t i = 0; i < count_; ++i) observers_[i]->Sent(bytes, count, tick);
    }

    std::array<PortObserver*, kMaxObservers> observers_{};
    uint32_t count_ = 0;
};

}  // namespace vex

// The link to the board: whether and how it is connected, the open port,
// its write queue and its line. Written by the serial link (the port's name
// and baud only through Opened) and the port watcher; CommState, CommHandle
// and CommErrorText are also touched by the port-loss watcher thread, which
// sleeps on VerifyBell; every other member belongs to the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "base/byte_queue.h"
#include "base/doorbell.h"
#include "base/terminal_types.h"
#include "model/receive_divert.h"

namespace vex {

// The pending error text: written by the serial link on the GUI thread and
// by the watcher thread; taken whole by the receive pump. The lock makes the
// copy-and-clear one step, so a text is neither torn nor lost in between.
class PendingText {
public:
    // detail: what the user can do about it, shown under the text; a new
    // text replaces both.
    void Set(std::string text, std::string detail = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = std::move(text);
        detail_ = std::move(detail);
    }
    std::string Take(std::string* detail = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        out.swap(text_);
        if (detail) *detail = std::move(detail_);
        detail_.clear();
        return out;
    }
    std::string Peek() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    std::string PeekDetail() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return detail_;
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::string detail_;
};

// How the link reaches the board: through a port that OpenPort opened, or
// straight through the device seam with no port to open (the replay tool's
// recorder, a test's fake device), which takes any handle.
enum class LinkMode : uint8_t { Port, Attached };

struct LinkState {
    // The handle an attached link hands the device seam.
    static constexpr int kAttachedHandle = 0;

    std::atomic<int32_t> CommState{kOffline};  // kOffline, kVerifying or kOnline
    // Rung when CommState goes to 1 (and by the watcher's owner to wake or
    // stop it): the watcher's thread sleeps on it between checks.
    Doorbell VerifyBell;
    std::atomic<int> CommHandle{-1};  // -1: no port open
    LinkMode Mode = LinkMode::Port;
    PendingText CommErrorText;  // the failure the receive pump shows next
    // What the last open could not check for other holders of the port
    // (other users' processes), as the trace shows it; empty when it checked
    // them all. Written by InstallPort.
    std::string OpenNote;
    bool ReadBusy = false;     // a read is under way (no re-entry)
    bool WriteBusy = false;    // a write is under way (no re-entry)
    uint32_t LastRxTick = 0;   // when bytes last arrived
    uint32_t LastTxTick = 0;   // when bytes last went to the driver
    uint32_t ConnectTick = 0;  // when the port last opened: the hex view's time 0
    // Reads that returned data, wrapping: whether the board answered since
    // a moment is a change of this count, finer than any tick.
    uint32_t RxReads = 0;
    int32_t BreakTimer = -1;  // ticks of break left; -1 when none is sent
    // Written but not yet taken by the driver, in order; and since when the
    // driver has taken none of it (a stall beyond its bound fails the write).
    ByteQueue<kTxQueueSize> TxQueue;
    uint32_t TxStallTick = 0;
    LineControlState Line;
    // A file transfer owns the line: received bytes go to RxDivert when it
    // is set (the helper's), and TransferHold keeps keys, mouse reports and
    // the paste off the port. Written by the file transfer only.
    ReceiveDivert* RxDivert = nullptr;
    bool TransferHold = false;

    // Online without opening a port: every read and write goes to the
    // device seam as it is.
    void Attach() {
        Mode = LinkMode::Attached;
        CommHandle = kAttachedHandle;
        CommState = kOnline;
    }

    // Online to being verified, the watcher's check due: its bell rung.
    // False, nothing changed, when the link was not online.
    bool StartVerifying() {
        int32_t online = kOnline;
        if (!CommState.compare_exchange_strong(online, kVerifying)) return false;
        VerifyBell.Ring();
        return true;
    }

    // A port just opened: its handle, name and baud, a fresh line with its
    // flow control, every clock from now; online last, as the watcher thread
    // reads the state alone and the port is usable only once all is set.
    void Opened(int handle, std::string portName, int32_t baud, LineFlow flow, uint32_t now) {
        CommHandle = handle;
        StampTicks(now);
        ConnectTick = now;
        portName_ = std::move(portName);
        baud_ = baud;
        Line = LineControlState{};
        Line.Flow = flow;
        Line.TxMovedTick = now;
        CommState = kOnline;
    }
    // The line's times start now, as if a byte had just gone each way (at
    // bring-up and at an open, so the status line counts from there).
    void StampTicks(uint32_t now) { LastRxTick = LastTxTick = now; }

    // The port last opened, as the user named it, and its baud rate: kept
    // after the port closes (the offline caption shows neither).
    const std::string& PortName() const { return portName_; }
    int32_t Baud() const { return baud_; }

private:
    std::string portName_;
    int32_t baud_ = 0;
};

}  // namespace vex

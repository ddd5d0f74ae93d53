// The serial device for a board on another machine: the port's name is an
// address (rfc2217://, telnet://, tcp://, unix:) and the handle a socket.
// Everything above the device seam stays as for a local port; the calls map
// to the socket and, for telnet and RFC 2217, to the protocol:
//   Open            name lookup and a non-blocking connect, both within the
//                   connect bound; telnet's options asked for
//   Configure       RFC 2217: the rate, data bits, parity, stop bits and flow
//                   control sent, and the server's answers checked (a value
//                   it answers differently is refused; one it leaves
//                   unanswered within kAnswerWaitMs is taken as not reported)
//   SetControlLine  RFC 2217's DTR and RTS, sent without waiting; SetBreak
//                   its break
//   ModemStatus     the modem lines the server last notified, and whether it
//                   left a DTR/RTS request unanswered for kAnswerWaitMs (the
//                   state then shown: "the server does not report DTR/RTS")
//   QueuedBytes     received bytes decoded into a buffer of the connection's
//   Read, Write     that buffer; the board's bytes escaped, never waiting
// Nothing listens: the program is only a client. No lock file: the server
// owns the line.
//
// POSIX sockets rather than Qt Network: the seam's calls are synchronous,
// non-blocking POSIX-shaped calls that run on the GUI thread, the opening
// thread and the watcher's thread; a QTcpSocket belongs to one thread's
// event loop and would need one here. The window already watches the
// handle with a socket notifier, which a socket descriptor serves as is.
//
// Open and the first Configure wait (bounded) and are meant for a thread of
// their own (PortOpening); the other calls never wait. Each connection has
// its own lock, so the three threads may call at once. CancelWaits ends
// those waits at once (every poll also watches one eventfd), so a window
// closed during a connect does not sit out the bound.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/port_address.h"
#include "seams/serial_device.h"

namespace vex {

// The default bound on a name lookup and a connect together.
inline constexpr uint32_t kDefaultConnectBoundMs = 5000;
// How long the server's answers to our RFC 2217 requests are waited for.
inline constexpr uint32_t kAnswerWaitMs = 1500;

class NetSerialDevice final : public SerialDevice {
public:
    explicit NetSerialDevice(uint32_t connectBoundMs = kDefaultConnectBoundMs);
    ~NetSerialDevice() override;
    NetSerialDevice(const NetSerialDevice&) = delete;
    NetSerialDevice& operator=(const NetSerialDevice&) = delete;

    // The bound on the next opens' lookup and connect.
    void SetConnectBound(uint32_t ms) { boundMs_ = ms; }
    // How long the server's answers are waited for (kAnswerWaitMs).
    void SetAnswerWait(uint32_t ms) { answerWaitMs_ = ms; }
    // Whether fd is one of this device's connections.
    bool Owns(Handle fd);

    // ENOENT for a name that is no address; ETIMEDOUT when the bound runs
    // out; the connect's own errno (ECONNREFUSED, EHOSTUNREACH...) else;
    // FailureText then names the host.
    Handle Open(const std::string& path) override;
    bool CheckOpen(Handle fd) override;
    // The settings last configured (9600 8N1 before any).
    bool GetLineSettings(Handle fd, LineSettings& settings) override;
    // RFC 2217: sends what changed and checks the answers (EOPNOTSUPP with
    // the setting named when the server answers otherwise or does not do
    // COM-PORT; EBUSY when it closes with its "in use" text). The other
    // forms have no line to set: the settings are kept for GetLineSettings.
    bool Configure(Handle fd, const LineSettings& settings) override;
    bool SetNonBlocking(Handle fd) override;
    // -1 once the server has closed or reset the connection and every byte
    // it sent before has been read: ECONNRESET for a reset, EPIPE for a
    // close, EBUSY when the server closed with an "in use" text.
    int64_t QueuedBytes(Handle fd) override;
    int64_t Read(Handle fd, uint8_t* buf, uint32_t count) override;
    int64_t Write(Handle fd, const uint8_t* bytes, uint32_t count) override;
    void Close(Handle fd) override;
    int LastError() override;
    std::string ErrorText(int code) override;
    std::string FailureText() override;
    bool SetBreak(Handle fd, bool on) override;
    bool SetControlLine(Handle fd, ControlLine line, bool raised) override;
    bool ModemStatus(Handle fd, ModemLines& lines) override;
    // A wait cut short fails with ECANCELED; a call that needs no wait (a
    // connect the kernel completes at once, a raw port's Configure) still
    // succeeds.
    void CancelWaits() override;

private:
    struct Connection;
    std::shared_ptr<Connection> Find(Handle fd);

    uint32_t boundMs_;
    uint32_t answerWaitMs_ = kAnswerWaitMs;
    // Readable for good once CancelWaits is called; every wait polls it.
    int cancelFd_ = -1;
    std::atomic<bool> cancelled_{false};
    std::mutex openMutex_;
    std::map<Handle, std::shared_ptr<Connection>> open_;
};

}  // namespace vex

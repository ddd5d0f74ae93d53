#include "platform/net_serial_device.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/posix_serial_device.h"
#include "platform/telnet_codec.h"

namespace vex {

namespace {

using Clock = std::chrono::steady_clock;

// Like errno, one per thread; the text is the device's own words for it,
// empty where the system's text says all.
thread_local int tLastError = 0;
thread_local std::string tFailureText;

bool Fail(int code, std::string text = {}) {
    tLastError = code;
    tFailureText = std::move(text);
    return false;
}

int64_t FailCount(int code, std::string text = {}) {
    Fail(code, std::move(text));
    return -1;
}

// Decoded bytes held for the reader; beyond this the socket is left alone,
// so a flood waits in the kernel and TCP slows the server down.
constexpr size_t kRxLimit = 64 * 1024;
constexpr size_t kRecvChunk = 16 * 1024;
// How long a telnet server's first words are waited for before ours.
constexpr int kGreetingWaitMs = 250;

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class Woken : uint8_t { Ready, TimedOut, Cancelled, Failed };

// Waits until fd has events, the deadline passes or the device's waits are
// cancelled (cancelFd readable). A ready fd wins over a cancel that came
// with it, so what the kernel finished at once is never thrown away.
Woken PollUntil(int fd, short events, int cancelFd, Clock::time_point deadline) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int r = ::poll(p, 2, RemainingMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Woken::Failed;
        if (p[0].revents) return Woken::Ready;
        return p[1].revents ? Woken::Cancelled : Woken::TimedOut;
    }
}

// A name lookup that may take longer than the bound runs on a thread of its
// own; the opener waits only until the deadline or a cancel and leaves it
// behind. The thread holds the lookup too, so it never writes to freed memory.
struct Lookup {
    std::mutex mutex;
    bool finished = false;
    int rc = EAI_AGAIN;
    addrinfo* result = nullptr;
    // Readable once finished: the opener polls it beside the cancel.
    int ready = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Lookup() {
        if (result) ::freeaddrinfo(result);
        if (ready >= 0) ::close(ready);
    }
};

std::shared_ptr<Lookup> Resolve(const std::string& host, uint16_t port, Clock::time_point deadline, int cancelFd) {
    auto lookup = std::make_shared<Lookup>();
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    // A numeric address needs no resolver: answered here, at once.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &lookup->result) == 0) {
        lookup->rc = 0;
        lookup->finished = true;
        return lookup;
    }
    lookup->result = nullptr;
    if (lookup->ready < 0) return lookup;  // no descriptor left: told as not found in time
    std::thread([lookup, host, service] {
        addrinfo h{};
        h.ai_socktype = SOCK_STREAM;
        h.ai_family = AF_UNSPEC;
        h.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &h, &result);
        std::lock_guard<std::mutex> guard(lookup->mutex);
        lookup->rc = rc;
        lookup->result = rc == 0 ? result : nullptr;
        lookup->finished = true;
        ::eventfd_write(lookup->ready, 1);
    }).detach();
    PollUntil(lookup->ready, POLLIN, cancelFd, deadline);
    return lookup;
}

// Connects fd to addr within the deadline: 0, or the errno (ECANCELED when
// the device's waits were cancelled first).
int ConnectWithin(int fd, const sockaddr* addr, socklen_t length, Clock::time_point deadline, int cancelFd) {
    if (::connect(fd, addr, length) == 0) return 0;
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    switch (PollUntil(fd, POLLOUT, cancelFd, deadline)) {
        case Woken::Ready: break;
        case Woken::TimedOut: return ETIMEDOUT;
        case Woken::Cancelled: return ECANCELED;
        case Woken::Failed: return errno;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

int NewSocket(int family) { return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The first line a server sent before it closed, as it can be shown.
std::string ServerLine(const std::string& early) {
    std::string line;
    for (char c : early) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            if (!line.empty()) break;
            continue;
        }
        if (u >= 0x20 && u < 0x7F) line += c;
        if (line.size() >= 120) break;
    }
    return line;
}

const char* ParityWord(char p) {
    switch (p) {
        case 'o': return "odd parity";
        case 'e': return "even parity";
        case 'm': return "mark parity";
        case 's': return "space parity";
        default: return "no parity";
    }
}

uint8_t ParityCode(char p) {
    switch (p) {
        case 'o': return 2;
        case 'e': return 3;
        case 'm': return 4;
        case 's': return 5;
        default: return 1;
    }
}

uint8_t FlowCode(const LineSettings& s) { return s.CtsFlow ? 3 : s.XonXoff ? 2 : 1; }

const char* FlowWordOf(uint8_t code) {
    switch (code) {
        case 2: return "XON/XOFF";
        case 3: return "RTS/CTS";
        default: return "no flow control";
    }
}

}  // namespace

struct NetSerialDevice::Connection {
    std::mutex mutex;
    int fd = -1;
    int cancelFd = -1;  // the device's: readable once its waits are cancelled
    PortAddress address;
    std::string shown;  // the address as messages name it
    std::optional<TelnetCodec> telnet;
    std::string rx;  // decoded, not yet read
    size_t rxPos = 0;
    std::string tx;  // on the wire's terms, not yet sent
    size_t txPos = 0;
    enum class End : uint8_t { Open, Closed, Reset, Failed } end = End::Open;
    int endCode = 0;
    std::string early;  // what came first, for a server's "in use" text
    Clock::time_point opened = Clock::now();
    LineSettings settings;
    bool configured = false;
    ModemLines modem;
    bool modemKnown = false;
    bool suspended = false;  // the server asked us to stop sending
    bool heard = false;      // the server has sent something
    // Our last DTR/RTS request, and whether the server ever answered one.
    std::optional<Clock::time_point> controlAsked;
    bool controlAnswered = false;
    std::vector<ComPortAnswer> answers;

    size_t Waiting() const { return rx.size() - rxPos; }

    // Sends what waits, as far as the socket takes it now.
    void Flush() {
        while (txPos < tx.size() && end == End::Open) {
            const ssize_t k = ::send(fd, tx.data() + txPos, tx.size() - txPos, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0) {
                txPos += static_cast<size_t>(k);
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            Lost(k < 0 ? errno : EPIPE);
            break;
        }
        if (txPos == tx.size()) {
            tx.clear();
            txPos = 0;
        }
    }

    void Lost(int code) {
        end = (code == ECONNRESET) ? End::Reset : (code == EPIPE) ? End::Closed : End::Failed;
        endCode = code;
    }

    // The board's data as it came, decoded; its first bytes kept too.
    void Take(const uint8_t* in, size_t n) {
        const size_t before = rx.size();
        if (telnet)
            telnet->Receive(in, n, rx, tx);
        else
            rx.append(reinterpret_cast<const char*>(in), n);
        if (early.size() < 512) early.append(rx, before, std::min<size_t>(rx.size() - before, 512 - early.size()));
        if (!telnet) return;
        for (const ComPortAnswer& a : telnet->TakeAnswers()) {
            switch (a.command) {
                case telnet::kNotifyModemState:
                    modemKnown = true;
                    modem.Dcd = a.value[0] & 0x80;
                    modem.Ri = a.value[0] & 0x40;
                    modem.Dsr = a.value[0] & 0x20;
                    modem.Cts = a.value[0] & 0x10;
                    break;
                case telnet::kFlowSuspend: suspended = true; break;
                case telnet::kFlowResume: suspended = false; break;
                case telnet::kNotifyLineState: break;
                case telnet::kSetControl:
                    if (a.length > 0 && a.value[0] >= 7 && a.value[0] <= 12) controlAnswered = true;
                    [[fallthrough]];
                default:
                    if (answers.size() < 64) answers.push_back(a);
                    break;
            }
        }
    }

    // Moves what the socket holds into rx, and our answers out.
    void Pump() {
        Flush();
        uint8_t buf[kRecvChunk];
        while (end == End::Open && Waiting() < kRxLimit) {
            const ssize_t k = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (k > 0) {
                heard = true;
                if (rxPos > 0 && rxPos == rx.size()) {
                    rx.clear();
                    rxPos = 0;
                }
                Take(buf, static_cast<size_t>(k));
                continue;
            }
            if (k == 0) {
                end = End::Closed;
                endCode = EPIPE;
                break;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) Lost(errno);
            break;
        }
        Flush();
    }

    // Waits for the socket until the deadline, a cancel, or until done()
    // holds.
    template <typename Done>
    void WaitFor(Clock::time_point deadline, Done done) {
        Pump();
        while (!done() && end == End::Open) {
            if (PollUntil(fd, POLLIN, cancelFd, deadline) != Woken::Ready) return;
            Pump();
        }
    }

    // The failure of a connection that has ended, with its words.
    bool FailEnded() {
        const std::string said = ServerLine(early);
        // A server that closes at once with words of its own is refusing
        // us; ser2net says "Port already in use" to a second client.
        if (end != End::Failed && !said.empty() && Lower(said).find("in use") != std::string::npos &&
            Clock::now() - opened < std::chrono::seconds(5))
            return Fail(EBUSY, shown + " is in use: the server says \"" + said + "\"");
        switch (end) {
            case End::Reset: return Fail(ECONNRESET, "the connection to " + shown + " was reset");
            case End::Closed: return Fail(EPIPE, shown + " closed the connection");
            default: return Fail(endCode, "the connection to " + shown + " failed: " + ::strerror(endCode));
        }
    }
};

NetSerialDevice::NetSerialDevice(uint32_t connectBoundMs)
    : boundMs_(connectBoundMs), cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NetSerialDevice::~NetSerialDevice() {
    std::lock_guard<std::mutex> guard(openMutex_);
    for (auto& [fd, c] : open_) ::close(fd);
    open_.clear();
    if (cancelFd_ >= 0) ::close(cancelFd_);
}

void NetSerialDevice::CancelWaits() {
    cancelled_ = true;
    // Never read back: readable for good, every wait to come ends at once.
    if (cancelFd_ >= 0) ::eventfd_write(cancelFd_, 1);
}

std::shared_ptr<NetSerialDevice::Connection> NetSerialDevice::Find(Handle fd) {
    std::lock_guard<std::mutex> guard(openMutex_);
    auto it = open_.find(fd);
    return it == open_.end() ? nullptr : it->second;
}

bool NetSerialDevice::Owns(Handle fd) { return Find(fd) != nullptr; }

namespace {

// The failure text of a connect that did not finish: empty where the
// system's own words for the code say all.
std::string ConnectFailure(int code, const std::string& who, const std::string& path, const std::string& bound) {
    if (code == ETIMEDOUT) return who + " did not answer within " + bound;
    if (code == ECANCELED) return "the connect to " + path + " was cancelled";
    return {};
}

// A connected UNIX stream socket, or -1 with the failure set.
int ConnectUnix(const PortAddress& address, const std::string& path, Clock::time_point deadline,
                const std::string& bound, int cancelFd) {
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    if (address.path.size() >= sizeof sun.sun_path) return Fail(ENAMETOOLONG), -1;
    std::copy(address.path.begin(), address.path.end(), sun.sun_path);
    const int fd = NewSocket(AF_UNIX);
    if (fd < 0) return Fail(errno), -1;
    const int rc = ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&sun), sizeof sun, deadline, cancelFd);
    if (rc == 0) return fd;
    ::close(fd);
    Fail(rc, ConnectFailure(rc, path, path, bound));
    return -1;
}

// A connected TCP socket to the first of the host's addresses that answers,
// or -1 with the failure set.
int ConnectHost(const PortAddress& address, const std::string& path, Clock::time_point deadline,
                const std::string& bound, int cancelFd, const std::atomic<bool>& cancelled) {
    const std::shared_ptr<Lookup> lookup = Resolve(address.host, address.port, deadline, cancelFd);
    {
        std::lock_guard<std::mutex> guard(lookup->mutex);
        if (!lookup->finished && cancelled) return Fail(ECANCELED, "the connect to " + path + " was cancelled"), -1;
        if (!lookup->finished)
            return Fail(ETIMEDOUT, "the name " + address.host + " was not found within " + bound), -1;
        if (lookup->rc != 0)
            return Fail(EHOSTUNREACH, "the name " + address.host + " is not known: " + ::gai_strerror(lookup->rc)), -1;
    }
    int fd = -1;
    int last = EHOSTUNREACH;
    for (addrinfo* ai = lookup->result; ai && fd < 0; ai = ai->ai_next) {
        const int s = NewSocket(ai->ai_family);
        if (s < 0) {
            last = errno;
            continue;
        }
        last = ConnectWithin(s, ai->ai_addr, ai->ai_addrlen, deadline, cancelFd);
        if (last == 0)
            fd = s;
        else
            ::close(s);
        if (last == ETIMEDOUT || last == ECANCELED) break;
    }
    if (fd < 0) {
        Fail(last, ConnectFailure(last, address.host + " port " + std::to_string(address.port), path, bound));
        return -1;
    }
    // Keys go out one at a time; waiting to fill a segment would only
    // delay their echo.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    return fd;
}

}  // namespace

SerialDevice::Handle NetSerialDevice::Open(const std::string& path) {
    const std::optional<PortAddress> address = ParsePortAddress(path);
    if (!address) {
        Fail(ENOENT, "\"" + path + "\" is not an address of the form tcp://HOST:PORT");
        return kInvalidHandle;
    }
    auto c = std::make_shared<Connection>();
    c->address = *address;
    c->shown = path;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs_);
    const std::string bound = std::to_string((boundMs_ + 999) / 1000) + " s";
    const int fd = address->kind == NetKind::Unix ? ConnectUnix(*address, path, deadline, bound, cancelFd_)
                                                  : ConnectHost(*address, path, deadline, bound, cancelFd_, cancelled_);
    if (fd < 0) return kInvalidHandle;
    c->fd = fd;
    c->cancelFd = cancelFd_;
    if (address->Telnet()) {
        c->telnet.emplace(address->kind == NetKind::Rfc2217);
        // A telnet server speaks first: its options, or the words it closes
        // with ("Port already in use"). Those are read before we send,
        // since a close with our bytes unread resets the connection and
        // takes its words with it.
        c->WaitFor(std::min(deadline, Clock::now() + std::chrono::milliseconds(kGreetingWaitMs)),
                   [&] { return c->heard; });
        if (cancelled_) {
            ::close(fd);
            Fail(ECANCELED, "the connect to " + path + " was cancelled");
            return kInvalidHandle;
        }
        c->telnet->Start(c->tx);
        c->Flush();
    }
    {
        std::lock_guard<std::mutex> guard(openMutex_);
        open_[fd] = std::move(c);
    }
    return fd;
}

bool NetSerialDevice::CheckOpen(Handle fd) { return Owns(fd) || Fail(EBADF); }

bool NetSerialDevice::GetLineSettings(Handle fd, LineSettings& settings) {
    const auto c = Find(fd);
    if (!c) return Fail(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    settings = c->settings;
    return true;
}

namespace {

// One setting asked of an RFC 2217 server, and its words for a refusal.
struct ComPortAsk {
    uint8_t command;
    uint32_t value;
    std::string what;
};

std::vector<ComPortAsk> ComPortAsks(const LineSettings& s) {
    return {
        {telnet::kSetBaudRate, s.BaudRate, std::to_string(s.BaudRate) + " baud"},
        {telnet::kSetDataSize, s.ByteSize, std::to_string(s.ByteSize) + " data bits"},
        {telnet::kSetParity, ParityCode(s.Parity), ParityWord(s.Parity)},
        {telnet::kSetStopSize, s.StopBits >= 2 ? 2u : 1u, s.StopBits >= 2 ? "2 stop bits" : "1 stop bit"},
        {telnet::kSetControl, FlowCode(s), FlowWordOf(FlowCode(s))},
    };
}

// The baud rate goes as four bytes, most significant first; the rest as one.
void SendAsk(const ComPortAsk& a, std::string& tx) {
    if (a.command == telnet::kSetBaudRate) {
        const uint8_t be[4] = {static_cast<uint8_t>(a.value >> 24), static_cast<uint8_t>(a.value >> 16),
                               static_cast<uint8_t>(a.value >> 8), static_cast<uint8_t>(a.value)};
        TelnetCodec::ComPortRequest(a.command, be, 4, tx);
    } else {
        TelnetCodec::ComPortRequest(a.command, static_cast<uint8_t>(a.value), tx);
    }
}

const ComPortAnswer* AnswerTo(const std::vector<ComPortAnswer>& answers, uint8_t command) {
    for (const ComPortAnswer& a : answers)
        if (a.command == command) return &a;
    return nullptr;
}

// False, with the failure set, when the server answered a setting with
// another value; a baud rate within 3 % is the same rate.
bool AnswersAgree(const std::vector<ComPortAsk>& asks, const std::vector<ComPortAnswer>& answers) {
    for (const ComPortAsk& a : asks) {
        const ComPortAnswer* answer = AnswerTo(answers, a.command);
        // A server may stay silent on what it cannot report (ser2net on a
        // pseudo-terminal); that is no refusal, and the open goes on.
        if (!answer || answer->length == 0) continue;
        const uint32_t got = answer->Number();
        if (a.command == telnet::kSetBaudRate) {
            const int64_t diff = static_cast<int64_t>(got) - static_cast<int64_t>(a.value);
            if ((diff < 0 ? -diff : diff) * 100 > static_cast<int64_t>(a.value) * 3)
                return Fail(EINVAL, "the server refused " + a.what + " (it answered " + std::to_string(got) + ")");
        } else if (got != a.value) {
            return Fail(EOPNOTSUPP, "the server refused " + a.what);
        }
    }
    return true;
}

}  // namespace

bool NetSerialDevice::Configure(Handle fd, const LineSettings& s) {
    const auto c = Find(fd);
    if (!c) return Fail(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    c->Pump();
    if (c->end != Connection::End::Open && c->Waiting() == 0) return c->FailEnded();
    const bool same = c->configured && c->settings.BaudRate == s.BaudRate && c->settings.ByteSize == s.ByteSize &&
                      c->settings.Parity == s.Parity && c->settings.StopBits == s.StopBits &&
                      c->settings.CtsFlow == s.CtsFlow && c->settings.XonXoff == s.XonXoff;
    if (same || c->address.kind != NetKind::Rfc2217) {
        // Only RFC 2217 carries a line; the rest keep what they were given.
        c->settings = s;
        c->configured = true;
        return true;
    }
    TelnetCodec& codec = *c->telnet;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerWaitMs_);
    c->WaitFor(deadline, [&] { return codec.ComPortAgreed() || codec.ComPortRefused(); });
    if (cancelled_) return Fail(ECANCELED, "the connect to " + c->shown + " was cancelled");
    if (c->end != Connection::End::Open) return c->FailEnded();
    if (!codec.ComPortAgreed())
        return Fail(EOPNOTSUPP, "the server at " + c->shown + " does not do RFC 2217; try telnet:// or tcp://");

    const std::vector<ComPortAsk> asks = ComPortAsks(s);
    c->answers.clear();
    for (const ComPortAsk& a : asks) SendAsk(a, c->tx);
    c->WaitFor(Clock::now() + std::chrono::milliseconds(answerWaitMs_), [&] {
        return std::all_of(asks.begin(), asks.end(),
                           [&](const ComPortAsk& a) { return AnswerTo(c->answers, a.command); });
    });
    if (cancelled_) return Fail(ECANCELED, "the connect to " + c->shown + " was cancelled");
    if (c->end != Connection::End::Open) return c->FailEnded();
    if (!AnswersAgree(asks, c->answers)) return false;
    c->settings = s;
    c->configured = true;
    return true;
}

bool NetSerialDevice::SetNonBlocking(Handle fd) { return Owns(fd) || Fail(EBADF); }

int64_t NetSerialDevice::QueuedBytes(Handle fd) {
    const auto c = Find(fd);
    if (!c) return FailCount(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    c->Pump();
    if (c->Waiting() > 0) return static_cast<int64_t>(c->Waiting());
    if (c->end != Connection::End::Open) return c->FailEnded(), -1;
    return 0;
}

int64_t NetSerialDevice::Read(Handle fd, uint8_t* buf, uint32_t count) {
    const auto c = Find(fd);
    if (!c) return FailCount(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    if (c->Waiting() == 0) c->Pump();
    const size_t n = std::min<size_t>(count, c->Waiting());
    std::copy_n(c->rx.data() + c->rxPos, n, buf);
    c->rxPos += n;
    if (c->rxPos == c->rx.size()) {
        c->rx.clear();
        c->rxPos = 0;
    }
    return static_cast<int64_t>(n);
}

int64_t NetSerialDevice::Write(Handle fd, const uint8_t* bytes, uint32_t count) {
    const auto c = Find(fd);
    if (!c) return FailCount(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    c->Flush();
    if (c->end != Connection::End::Open) return c->FailEnded(), -1;
    // Held: the server's flow control, or the socket still full with the
    // tail of the last piece.
    if (c->suspended || !c->tx.empty() || count == 0) return 0;
    // Taken whole: what the socket does not take now waits here (the
    // socket was empty, so at most its buffer's worth) and holds the next
    // piece back until it has gone.
    if (c->telnet)
        c->telnet->Encode(bytes, count, c->tx);
    else
        c->tx.assign(reinterpret_cast<const char*>(bytes), count);
    c->Flush();
    if (c->end != Connection::End::Open) return c->FailEnded(), -1;
    return count;
}

void NetSerialDevice::Close(Handle fd) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard<std::mutex> guard(openMutex_);
        auto it = open_.find(fd);
        if (it == open_.end()) return;
        c = std::move(it->second);
        open_.erase(it);
    }
    std::lock_guard<std::mutex> guard(c->mutex);
    ::close(c->fd);
    c->fd = -1;
    c->end = Connection::End::Failed;
    c->endCode = EBADF;
}

int NetSerialDevice::LastError() { return tLastError; }

std::string NetSerialDevice::ErrorText(int code) {
    char buf[256];
    const char* text = ::strerror_r(code, buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

std::string NetSerialDevice::FailureText() { return tFailureText; }

bool NetSerialDevice::SetBreak(Handle fd, bool on) {
    const auto c = Find(fd);
    if (!c) return Fail(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    if (c->address.kind != NetKind::Rfc2217) return Fail(EOPNOTSUPP, "only rfc2217:// carries a break");
    TelnetCodec::ComPortRequest(telnet::kSetControl, on ? 5 : 6, c->tx);
    c->Flush();
    return true;
}

bool NetSerialDevice::SetControlLine(Handle fd, ControlLine line, bool raised) {
    const auto c = Find(fd);
    if (!c) return Fail(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    if (c->address.kind != NetKind::Rfc2217) return Fail(EOPNOTSUPP, "only rfc2217:// carries DTR and RTS");
    const uint8_t code = line == ControlLine::Dtr ? (raised ? 8 : 9) : (raised ? 11 : 12);
    TelnetCodec::ComPortRequest(telnet::kSetControl, code, c->tx);
    c->Flush();
    // Sent is all we can say: a server may never answer (ModemStatus tells).
    if (!c->controlAnswered) c->controlAsked = Clock::now();
    return true;
}

bool NetSerialDevice::ModemStatus(Handle fd, ModemLines& lines) {
    const auto c = Find(fd);
    if (!c) return Fail(EBADF);
    std::lock_guard<std::mutex> guard(c->mutex);
    // Called every status tick: a tail the socket did not take goes now.
    c->Flush();
    lines.ControlUnreported = !c->controlAnswered && c->controlAsked &&
                              Clock::now() - *c->controlAsked >= std::chrono::milliseconds(answerWaitMs_);
    if (!c->modemKnown) return Fail(EOPNOTSUPP, "the server does not report the modem lines");
    const bool unreported = lines.ControlUnreported;
    lines = c->modem;
    lines.ControlUnreported = unreported;
    return true;
}

}  // namespace vex

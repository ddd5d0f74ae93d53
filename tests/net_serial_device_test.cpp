// The network device against servers played by the test on 127.0.0.1:
// connect failures, a server's endings, every byte value through telnet,
// and RFC 2217's answers checked. A server that must answer while the
// device waits runs on a thread of its own (suite ThreadedNetDevice).
#include "platform/net_serial_device.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "byte_string.h"
#include "param_name.h"
#include "platform/telnet_codec.h"
#include "serial/serial_port.h"
#include "session/port/port_opening.h"

namespace vex {
namespace {

using namespace telnet;

using test::B;

// A listening socket on 127.0.0.1 at a port the system chose.
class Listener {
public:
    explicit Listener(int backlog = 4) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, backlog);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    uint16_t Port() const { return port_; }
    std::string Address(const char* scheme) const { return std::string(scheme) + "127.0.0.1:" + std::to_string(port_); }
    int Accept() const { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
    void Close() {
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A listener of backlog 0 holds one connection it never accepts: this one
// takes it, and the next connect's SYN is dropped, as by a blackholed host.
int FillBacklog(const Listener& deaf) {
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(deaf.Port());
    if (::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return filler;
    ::close(filler);
    return -1;
}

void SendAll(int fd, const std::string& s) {
    for (size_t at = 0; at < s.size();) {
        const ssize_t k = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (k <= 0) return;
        at += static_cast<size_t>(k);
    }
}

// What the peer sends within ms, or until it has sent n bytes.
std::string ReceiveFor(int fd, int ms, size_t n = SIZE_MAX) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0) break;
        got.append(buf, static_cast<size_t>(k));
    }
    return got;
}

// Reads from the device until n bytes came or it failed; the failure's code.
int ReadUntil(NetSerialDevice& dev, int h, std::string& got, size_t n) {
    for (int round = 0; round < 500 && got.size() < n; ++round) {
        const int64_t waiting = dev.QueuedBytes(h);
        if (waiting < 0) return dev.LastError();
        if (waiting == 0) {
            pollfd p{h, POLLIN, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        uint8_t buf[512];
        const int64_t k = dev.Read(h, buf, sizeof buf);
        got.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(k));
    }
    return 0;
}

TEST(NetDevice, RefusedConnectIsToldWithItsAddress) {
    std::string address;
    {
        Listener gone;
        address = gone.Address("tcp://");
    }
    NetSerialDevice dev;
    const OpenedPort opened = OpenOnDevice(dev, address, LineSettings{});
    ASSERT_FALSE(opened.Ok());
    EXPECT_NE(opened.text.find("Connection refused"), std::string::npos) << opened.text;
    EXPECT_NE(opened.hint.find("Nothing takes connections at " + address), std::string::npos) << opened.hint;
}

TEST(NetDevice, ListenerThatNeverAcceptsTimesOutWithinTheBound) {
    Listener deaf(0);
    const int filler = FillBacklog(deaf);
    ASSERT_GE(filler, 0);
    NetSerialDevice dev(300);
    EXPECT_EQ(dev.Open(deaf.Address("tcp://")), SerialDevice::kInvalidHandle);
    EXPECT_EQ(dev.LastError(), ETIMEDOUT);
    EXPECT_EQ(dev.FailureText(), "127.0.0.1 port " + std::to_string(deaf.Port()) + " did not answer within 1 s");
    ::close(filler);
}

TEST(NetDevice, NamesThatAreNoAddressesAreNotTried) {
    NetSerialDevice dev;
    for (const char* name : {"tcp://nohost", "tcp://h:0", "rfc2217://h:99999", "tcp://a b:1"}) {
        EXPECT_EQ(dev.Open(name), SerialDevice::kInvalidHandle) << name;
        EXPECT_EQ(dev.LastError(), ENOENT) << name;
    }
}

// How a server ends a connection, and how the device must tell it.
struct EndingRow {
    const char* name;
    std::string sent;  // what the server sends before it ends
    bool reset;        // an RST rather than a close
    int code;
    const char* words;  // in FailureText
};

class NetDeviceEnding : public ::testing::TestWithParam<EndingRow> {};

TEST_P(NetDeviceEnding, BytesFirstThenOneFailure) {
    const EndingRow& row = GetParam();
    Listener server;
    NetSerialDevice dev;
    const int h = dev.Open(server.Address("tcp://"));
    ASSERT_NE(h, SerialDevice::kInvalidHandle);
    const int peer = server.Accept();
    SendAll(peer, row.sent);
    if (row.reset) {
        const linger abort{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(peer);
    std::string got;
    const int code = ReadUntil(dev, h, got, SIZE_MAX);
    if (!row.reset) {
        EXPECT_EQ(got, row.sent);  // a reset may take what was in flight
    }
    EXPECT_EQ(code, row.code);
    EXPECT_NE(dev.FailureText().find(row.words), std::string::npos) << dev.FailureText();
    // Told once: the next call fails the same, and nothing more is read.
    EXPECT_EQ(dev.QueuedBytes(h), -1);
    dev.Close(h);
}

const EndingRow kEndings[] = {
    {"server closes", "bye\r\n", false, EPIPE, "closed the connection"},
    {"server resets", "", true, ECONNRESET, "was reset"},
    {"server is in use", "Port already in use\r\n", false, EBUSY, "is in use: the server says \"Port already in use\""},
};

INSTANTIATE_TEST_SUITE_P(Rows, NetDeviceEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& row) { return test::ParamName(row.param.name); });

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(NetDevice, EveryByteValueBothWaysThroughTelnet) {
    Listener server;
    NetSerialDevice dev;
    const int h = dev.Open(server.Address("telnet://"));
    ASSERT_NE(h, SerialDevice::kInvalidHandle);
    const int peer = server.Accept();
    const std::string asks = ReceiveFor(peer, 1000, 12);
    EXPECT_EQ(asks, B({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga}));
    std::string wire = B({kIac, kDo, kBinary, kIac, kWill, kBinary});
    for (char c : AllBytes()) {
        wire += c;
        if (static_cast<uint8_t>(c) == kIac) wire += c;
    }
    SendAll(peer, wire);
    std::string got;
    EXPECT_EQ(ReadUntil(dev, h, got, 256), 0);
    EXPECT_EQ(got, AllBytes());

    const std::string all = AllBytes();
    EXPECT_EQ(dev.Write(h, reinterpret_cast<const uint8_t*>(all.data()), 256), 256);
    std::string expected = all;
    expected.insert(256, 1, static_cast<char>(kIac));  // 0xFF doubled; CR alone, in binary
    EXPECT_EQ(ReceiveFor(peer, 1000, 257), expected);
    ::close(peer);
    dev.Close(h);
}

TEST(NetDevice, RawTcpAndUnixCarryBytesUntouched) {
    Listener server;
    NetSerialDevice dev;
    const int h = dev.Open(server.Address("tcp://"));
    ASSERT_NE(h, SerialDevice::kInvalidHandle);
    const int peer = server.Accept();
    SendAll(peer, AllBytes());
    std::string got;
    EXPECT_EQ(ReadUntil(dev, h, got, 256), 0);
    EXPECT_EQ(got, AllBytes());
    ::close(peer);
    dev.Close(h);

    char dir[] = "/tmp/vexlume-unix.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/board.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    path.copy(sun.sun_path, sizeof sun.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sun), sizeof sun), 0);
    ::listen(listener, 1);
    const int u = dev.Open("unix:" + path);
    ASSERT_NE(u, SerialDevice::kInvalidHandle);
    const int board = ::accept(listener, nullptr, nullptr);
    const std::string all = AllBytes();
    EXPECT_EQ(dev.Write(u, reinterpret_cast<const uint8_t*>(all.data()), 256), 256);
    EXPECT_EQ(ReceiveFor(board, 1000, 256), all);
    ::close(board);
    dev.Close(u);
    ::close(listener);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

// An RFC 2217 server as a table row: whether it agrees to COM-PORT and how
// it answers each setting.
struct ServerRow {
    const char* name;
    bool agrees;
    bool answers;         // answers the settings at all
    int stopAnswer;       // what it answers for stop bits (0: as asked)
    uint32_t baudAnswer;  // what it answers for the rate (0: as asked)
    bool ok;
    int code;
    const char* words;
};

class ThreadedNetDevice : public ::testing::TestWithParam<ServerRow> {};

// Plays the server: reads our requests, answers per the row, and keeps
// what it was asked (command -> value bytes).
void PlayServer(int peer, const ServerRow& row, std::string& requests) {
    SendAll(peer, B({kIac, row.agrees ? kDo : kDont, kComPort}));
    TelnetCodec reader(false);
    std::string data, reply, raw;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int seen = 0;
    while (row.agrees && seen < 5 && std::chrono::steady_clock::now() < end) {
        raw += ReceiveFor(peer, 50);
        // Requests: IAC SB 44 cmd value... IAC SE
        size_t at;
        while ((at = raw.find(B({kIac, kSb, kComPort}))) != std::string::npos) {
            const size_t close = raw.find(B({kIac, kSe}), at);
            if (close == std::string::npos) break;
            std::string body = raw.substr(at + 3, close - at - 3);
            raw.erase(0, close + 2);
            requests += body + "|";
            ++seen;
            if (!row.answers) continue;
            const uint8_t cmd = static_cast<uint8_t>(body[0]);
            std::string value = body.substr(1);
            if (cmd == kSetStopSize && row.stopAnswer) value = std::string(1, static_cast<char>(row.stopAnswer));
            if (cmd == kSetBaudRate && row.baudAnswer)
                value = B({0, static_cast<int>(row.baudAnswer >> 16 & 0xFF),
                           static_cast<int>(row.baudAnswer >> 8 & 0xFF), static_cast<int>(row.baudAnswer & 0xFF)});
            std::string answer;
            TelnetCodec::ComPortRequest(static_cast<uint8_t>(cmd + kServerOffset),
                                        reinterpret_cast<const uint8_t*>(value.data()), value.size(), answer);
            SendAll(peer, answer);
        }
    }
}

TEST_P(ThreadedNetDevice, SettingsSentAndAnswersChecked) {
    const ServerRow& row = GetParam();
    Listener server;
    NetSerialDevice dev;
    std::string requests;
    std::thread play([&] {
        const int peer = server.Accept();
        PlayServer(peer, row, requests);
        ReceiveFor(peer, 5000);  // until the device closes
        ::close(peer);
    });
    const OpenedPort opened =
        OpenOnDevice(dev, server.Address("rfc2217://"), LineSettings{.StopBits = 2, .CtsFlow = true});
    if (opened.Ok()) dev.Close(opened.handle);
    play.join();
    EXPECT_EQ(opened.Ok(), row.ok) << opened.text;
    if (row.agrees) {
        // The rate big-endian, 8 data bits, no parity (1), 2 stop bits, RTS/CTS (3).
        EXPECT_EQ(requests, B({kSetBaudRate, 0, 0, 0x25, 0x80}) + "|" + B({kSetDataSize, 8}) + "|" +
                                B({kSetParity, 1}) + "|" + B({kSetStopSize, 2}) + "|" + B({kSetControl, 3}) + "|");
    }
    if (!row.ok) {
        EXPECT_NE(opened.text.find("SetCommState failed\r(" + std::to_string(row.code) + ")"), std::string::npos)
            << opened.text;
        EXPECT_NE(opened.text.find(row.words), std::string::npos) << opened.text;
    }
}

const ServerRow kServers[] = {
    {"answers as asked", true, true, 0, 0, true, 0, ""},
    // ser2net on a pseudo-terminal leaves some requests unanswered.
    {"answers nothing", true, false, 0, 0, true, 0, ""},
    {"refuses 2 stop bits", true, true, 1, 0, false, EOPNOTSUPP, "the server refused 2 stop bits"},
    {"sets another rate", true, true, 0, 4800, false, EINVAL, "the server refused 9600 baud (it answered 4800)"},
    {"no COM-PORT", false, true, 0, 0, false, EOPNOTSUPP, "does not do RFC 2217"},
};

INSTANTIATE_TEST_SUITE_P(Threaded, ThreadedNetDevice, ::testing::ValuesIn(kServers),
                         [](const auto& row) { return test::ParamName(row.param.name); });

// A DTR/RTS request the server leaves unanswered is a state of its own,
// never a failure; one it answers clears it.
TEST(NetDevice, UnansweredDtrRtsIsToldAsNotReported) {
    for (bool answers : {false, true}) {
        Listener server;
        NetSerialDevice dev;
        dev.SetAnswerWait(0);
        const int h = dev.Open(server.Address("rfc2217://"));
        ASSERT_NE(h, SerialDevice::kInvalidHandle);
        const int peer = server.Accept();
        if (answers) {
            std::string answer;
            TelnetCodec::ComPortRequest(kSetControl + kServerOffset, 8, answer);
            SendAll(peer, answer);
            pollfd p{h, POLLIN, 0};
            ::poll(&p, 1, 1000);
            dev.QueuedBytes(h);  // takes the answer in
        }
        EXPECT_TRUE(dev.SetControlLine(h, ControlLine::Dtr, true));
        EXPECT_NE(ReceiveFor(peer, 500).find(B({kIac, kSb, kComPort, kSetControl, 8, kIac, kSe})), std::string::npos);
        ModemLines lines;
        dev.ModemStatus(h, lines);
        EXPECT_EQ(lines.ControlUnreported, !answers) << (answers ? "answered" : "silent");
        ::close(peer);
        dev.Close(h);
    }
}

TEST(ThreadedPortOpening, ASlowConnectRunsOffTheCallersThread) {
    Listener deaf(0);
    const int filler = FillBacklog(deaf);
    ASSERT_GE(filler, 0);
    NetSerialDevice dev(400);
    PortOpening opening(dev);
    opening.Start(deaf.Address("tcp://"), LineSettings{});
    // The caller goes on at once: nothing to take while the connect waits.
    EXPECT_TRUE(opening.Running());
    EXPECT_FALSE(opening.Take());
    std::optional<OpenedPort> done;
    for (int i = 0; i < 500 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        done = opening.Take();
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->Ok());
    EXPECT_NE(done->text.find("did not answer within 1 s"), std::string::npos) << done->text;
    EXPECT_FALSE(opening.Running());
    ::close(filler);
}

TEST(ThreadedPortOpening, AnAbandonedOpenClosesWhatItOpened) {
    Listener server;
    NetSerialDevice dev;
    {
        PortOpening opening(dev);
        opening.Start(server.Address("tcp://"), LineSettings{});
        opening.Abandon();
    }  // waits for the thread
    const int peer = server.Accept();
    // The server sees the connection end: nobody holds it.
    EXPECT_EQ(ReceiveFor(peer, 2000), "");
    char c;
    EXPECT_EQ(::recv(peer, &c, 1, MSG_DONTWAIT), 0);
    ::close(peer);
}

// The window going while an open waits on a server that never answers: the
// waits are cancelled, so the opening thread is joined at once instead of
// after its bound (a minute here), and the device opens nothing after.
struct WaitRow {
    const char* name;
    const char* scheme;
    bool deaf;  // the connect itself waits (else RFC 2217's answers do)
};

class ThreadedCancelledWaits : public ::testing::TestWithParam<WaitRow> {};

TEST_P(ThreadedCancelledWaits, AnOpenGivesUpAtOnceWhenItsOpenerGoes) {
    const WaitRow& row = GetParam();
    // The kernel completes a connect into the backlog; nobody ever speaks.
    Listener server(row.deaf ? 0 : 4);
    const int filler = row.deaf ? FillBacklog(server) : -1;
    ASSERT_TRUE(!row.deaf || filler >= 0);
    NetSerialDevice dev(60000);
    dev.SetAnswerWait(60000);
    auto opening = std::make_unique<PortOpening>(dev);
    opening->Start(server.Address(row.scheme), LineSettings{});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(opening->Take());  // still waiting
    const auto before = std::chrono::steady_clock::now();
    opening.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    const auto again = std::chrono::steady_clock::now();
    const OpenedPort later = OpenOnDevice(dev, server.Address(row.scheme), LineSettings{});
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(10));
    EXPECT_FALSE(later.Ok());
    EXPECT_NE(later.text.find("was cancelled"), std::string::npos) << later.text;
    if (filler >= 0) ::close(filler);
}

const WaitRow kWaits[] = {
    {"unanswered connect", "tcp://", true},
    {"unanswered COM-PORT", "rfc2217://", false},
};

INSTANTIATE_TEST_SUITE_P(Threaded, ThreadedCancelledWaits, ::testing::ValuesIn(kWaits),
                         [](const auto& row) { return test::ParamName(row.param.name); });

}  // namespace
}  // namespace vex

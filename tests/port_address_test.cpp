// Port names that are addresses, and the connection text's split around
// them: the address keeps its own colons, the ":BAUD,..." tail goes on to
// the line settings.
#include "base/port_address.h"

#include <gtest/gtest.h>

#include "param_name.h"
#include "session/port/connect.h"

namespace vex {
namespace {

// For a row with valid false only text and valid are compared, because the test returns before it
// reads the other fields.
struct AddressRow {
    const char* text;
    bool valid;
    NetKind kind;
    const char* host;
    uint16_t port;
    const char* path;
};

class PortAddressParse : public ::testing::TestWithParam<AddressRow> {};

TEST_P(PortAddressParse, Parses) {
    const AddressRow& row = GetParam();
    EXPECT_TRUE(IsNetworkPortName(row.text));
    const std::optional<PortAddress> a = ParsePortAddress(row.text);
    // ASSERT ends the test on a mismatch, so past the next line the optional is known to hold a
    // value.
    ASSERT_EQ(a.has_value(), row.valid);
    if (!a) return;
    EXPECT_EQ(a->kind, row.kind);
    EXPECT_EQ(a->host, row.host);
    EXPECT_EQ(a->port, row.port);
    EXPECT_EQ(a->path, row.path);
}

// The scheme matches in either case while the host keeps its own, and the brackets around "::1"
// are dropped. A unix address fills only the path and leaves the port at 0. Ports 0 and 65536 lie
// just outside the accepted range, and "20x" fails although it starts with digits.
const AddressRow kAddresses[] = {
    {"rfc2217://10.0.0.5:2000", true, NetKind::Rfc2217, "10.0.0.5", 2000, ""},
    {"telnet://lab-pi:23", true, NetKind::Telnet, "lab-pi", 23, ""},
    {"TCP://Board.local:4001", true, NetKind::Tcp, "Board.local", 4001, ""},
    {"tcp://[::1]:7000", true, NetKind::Tcp, "::1", 7000, ""},
    {"unix:/tmp/qemu-serial", true, NetKind::Unix, "", 0, "/tmp/qemu-serial"},
    {"tcp://host", false, NetKind::Tcp, "", 0, ""},
    {"tcp://:2000", false, NetKind::Tcp, "", 0, ""},
    {"tcp://host:0", false, NetKind::Tcp, "", 0, ""},
    {"tcp://host:65536", false, NetKind::Tcp, "", 0, ""},
    {"tcp://host:20x", false, NetKind::Tcp, "", 0, ""},
    {"tcp://ho st:20", false, NetKind::Tcp, "", 0, ""},
    {"tcp://user@host:20", false, NetKind::Tcp, "", 0, ""},
    {"unix:", false, NetKind::Unix, "", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, PortAddressParse, ::testing::ValuesIn(kAddresses),
                         [](const auto& row) { return test::ParamName(row.param.text); });

// Colons alone make no address, as the by-path name shows, nor do the letters of a scheme without
// what follows them, as in "tcpdump" and "unixish".
TEST(PortAddress, DeviceNamesAreNoAddresses) {
    for (const char* name :
         {"ttyUSB0", "/dev/ttyUSB0", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "tcpdump", "unixish"})
        EXPECT_FALSE(IsNetworkPortName(name)) << name;
}

// baud is compared as text, and is "38400" wherever the connection text gives none.
struct SplitRow {
    const char* text;
    const char* port;
    const char* baud;
    const char* suffix;
};

class AddressSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(AddressSplit, TailGoesToTheLine) {
    const SplitRow& row = GetParam();
    const std::optional<ConnectionText> c = SplitConnectionText(row.text);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->port, row.port);
    EXPECT_EQ(c->baud, row.baud);
    EXPECT_EQ(c->suffix, row.suffix);
}

const SplitRow kSplits[] = {
    {"rfc2217://127.0.0.1:2000:9600,8N2,rtscts", "rfc2217://127.0.0.1:2000", "9600", "8N2,rtscts"},
    {"rfc2217://127.0.0.1:2000", "rfc2217://127.0.0.1:2000", "38400", ""},
    {"tcp://[::1]:7000:115200", "tcp://[::1]:7000", "115200", ""},
    {"telnet://pi:23:", "telnet://pi:23", "38400", ""},
    {"unix:/run/board.sock", "unix:/run/board.sock", "38400", ""},
    {"unix:/run/board.sock:9600", "unix:/run/board.sock", "9600", ""},
    {"unix:/run/a:b.sock", "unix:/run/a:b.sock", "38400", ""},
    {"tcp://host:20x", "tcp://host:20x", "38400", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, AddressSplit, ::testing::ValuesIn(kSplits),
                         [](const auto& row) { return test::ParamName(row.param.text); });

}  // namespace
}  // namespace vex

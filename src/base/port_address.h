// A port's name that is a network address rather than a device: the four
// forms a board on another machine is reached by. Pure text work; the
// network device, the connection text's split and the failure texts all
// read a name through it, so they agree on what is an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex {

// How the bytes travel to a board on another machine.
enum class NetKind : uint8_t {
    Rfc2217,  // rfc2217://HOST:PORT: telnet with the COM-PORT option, the whole line
    Telnet,   // telnet://HOST:PORT: telnet without it, data only
    Tcp,      // tcp://HOST:PORT: raw bytes
    Unix,     // unix:PATH: a UNIX stream socket, raw bytes
};

// One parsed address. host has no brackets ("::1" for "[::1]").
struct PortAddress {
    NetKind kind = NetKind::Tcp;
    std::string host;
    uint16_t port = 0;
    std::string path;  // unix: only
    // Whether the bytes go through the telnet protocol.
    bool Telnet() const { return kind == NetKind::Rfc2217 || kind == NetKind::Telnet; }
};

// Whether a port name starts with one of the four schemes; such a name is
// never a device under /dev, even when it does not parse.
bool IsNetworkPortName(std::string_view name);

// The address a port name holds; nothing when it is not one of the four
// forms or is malformed (no host, a port outside 1..65535, an empty path).
std::optional<PortAddress> ParsePortAddress(std::string_view name);

// How long the address part of a connection text is, so the ":BAUD,..."
// tail after it can be split off: "rfc2217://h:2000:9600,8N2" gives the
// length of "rfc2217://h:2000". For unix:PATH the tail is whatever follows
// the path's last colon when it starts with a digit. Nothing when text is
// not an address.
std::optional<size_t> PortAddressLength(std::string_view text);

}  // namespace vex

/*
 * Recognises network port names by their prefix, then either parses the whole name strictly into
 * an address or measures how much of a longer text is address. Both look up the scheme first and,
 * except for unix:, share one lenient HOST:PORT scanner. The checks on an empty host, the port's
 * range and leftover text belong to the parser alone.
 */
#include "base/port_address.h"

#include <array>

namespace vex {

namespace {

struct Scheme {
    std::string_view prefix;
    NetKind kind;
};
constexpr std::array<Scheme, 4> kSchemes = {{
    {"rfc2217://", NetKind::Rfc2217},
    {"telnet://", NetKind::Telnet},
    {"tcp://", NetKind::Tcp},
    {"unix:", NetKind::Unix},
}};

// Only s is folded, and only its ASCII letters, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

const Scheme* SchemeOf(std::string_view name) {
    for (const Scheme& s : kSchemes)
        if (StartsWithNoCase(name, s.prefix)) return &s;
    return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HOST:PORT" or "[V6]:PORT" at the start of rest: its length, the host and
// the port's digits; nothing when it is not that shape.
std::optional<size_t> HostPortLength(std::string_view rest, std::string_view& host, std::string_view& port) {
    size_t colon;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        // The port's colon must directly follow the bracket: "[::1]:2000" has close at 4, host
        // "::1" and colon at 5.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return std::nullopt;
        host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        // The first colon ends an unbracketed host, so "::1:2000" yields an empty host, which
        // ParsePortAddress refuses.
        colon = rest.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = rest.substr(0, colon);
    }
    size_t end = colon + 1;
    while (end < rest.size() && IsDigit(rest[end])) ++end;
    port = rest.substr(colon + 1, end - colon - 1);
    return end;
}

}  // namespace

bool IsNetworkPortName(std::string_view name) { return SchemeOf(name) != nullptr; }

std::optional<PortAddress> ParsePortAddress(std::string_view name) {
    const Scheme* scheme = SchemeOf(name);
    if (!scheme) return std::nullopt;
    std::string_view rest = name.substr(scheme->prefix.size());
    PortAddress a;
    a.kind = scheme->kind;
    if (a.kind == NetKind::Unix) {
        // A socket's path is a file's path: no NUL (the system would cut it).
        if (rest.empty() || rest.find('\0') != std::string_view::npos) return std::nullopt;
        a.path = std::string(rest);
        return a;
    }
    std::string_view host, port;
    const std::optional<size_t> length = HostPortLength(rest, host, port);
    // The scan must reach the end, so a name with its ":9600" tail still on is refused here. Five
    // digits at most keep n within 99999, so the sum below cannot overflow.
    if (!length || *length != rest.size() || host.empty() || port.empty() || port.size() > 5) return std::nullopt;
    uint32_t n = 0;
    for (char c : port) n = n * 10 + static_cast<uint32_t>(c - '0');
    if (n == 0 || n > 65535) return std::nullopt;
    // A host name never holds blanks or controls; such a text is a slip or
    // hostile, and is not handed to the resolver.
    for (char c : host) {
        // As a signed char, a byte above 0x7F would be negative and count as a control.
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || c == '/' || c == '@') return std::nullopt;
    }
    a.host = std::string(host);
    a.port = static_cast<uint16_t>(n);
    return a;
}

std::optional<size_t> PortAddressLength(std::string_view text) {
    const Scheme* scheme = SchemeOf(text);
    if (!scheme) return std::nullopt;
    const size_t start = scheme->prefix.size();
    std::string_view rest = text.substr(start);
    if (scheme->kind == NetKind::Unix) {
        // "unix:/tmp/s:9600" has this colon at 6 in rest; with the 5 of the prefix the address is
        // 11 long.
        const size_t colon = rest.rfind(':');
        if (colon != std::string_view::npos && colon + 1 < rest.size() && IsDigit(rest[colon + 1]))
            return start + colon;
        return text.size();
    }
    std::string_view host, port;
    if (const std::optional<size_t> length = HostPortLength(rest, host, port)) return start + *length;
    // With no HOST:PORT shape the whole text counts as address, so no tail is split off and
    // ParsePortAddress refuses it too.
    return text.size();
}

}  // namespace vex

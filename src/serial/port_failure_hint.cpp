/*
 * Turns a failed step, its errno and the port's path into advice for the user. PortFailureHint
 * escapes and shortens the path once through VisiblePath, then asks NetworkHint for a network
 * port; otherwise, or when that has nothing to say, it chooses by step, with OpenHint covering
 * failed opens. Pieces and Utf8At do the escaping, one display piece per character. Nothing is
 * kept between calls, and an empty result means there is no advice for that step.
 */
#include "serial/port_failure_hint.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/port_address.h"
#include "serial/failure_steps.h"

namespace vex {

namespace {

constexpr std::string_view kEllipsis = "...";

constexpr char kHex[] = "0123456789ABCDEF";

// Fills from the right, one hex digit per four bits, with leading zeros: Hex(0x1B, 2) gives "1B"
// and Hex(0xE9, 4) gives "00E9". Bits beyond the given digits are dropped.
std::string Hex(uint32_t v, int digits) {
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 0xF];
    return s;
}

// The length of the well-formed UTF-8 sequence at s[i] and its code point,
// or 0 for a byte that starts none (overlong forms and surrogates included).
size_t Utf8At(std::string_view s, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // One row per sequence length: the range of lead bytes, the lead's payload bits, and the
    // smallest code point that needs this length.
    struct Lead {
        unsigned char first, last;
        size_t length;
        uint32_t bits, min;
    };
    // C0 and C1 are left out because they could only start overlong forms. Bytes EF BC 91 match
    // the second row: 0x0F, then 0x3FC, then 0xFF11, a full-width digit one.
    static constexpr Lead kLeads[] = {
        {0xC2, 0xDF, 2, 0x1F, 0x80}, {0xE0, 0xEF, 3, 0x0F, 0x800}, {0xF0, 0xF4, 4, 0x07, 0x10000}};
    size_t n = 0;
    uint32_t min = 0;
    for (const Lead& l : kLeads) {
        if (c >= l.first && c <= l.last) {
            n = l.length;
            cp = c & l.bits;
            min = l.min;
        }
    }
    if (n == 0) return 0;
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800. On a refusal cp may
    // hold a partial value, so it counts only when the length is not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// The path as display pieces, one per character, so shortening keeps
// escapes whole. Only printable ASCII is shown as itself: a device path is
// ASCII, so anything else is a slip worth seeing (a full-width digit looks
// like a digit, a C1 control would act on the terminal), and a byte that
// starts no UTF-8 character would break the message's own encoding.
std::vector<std::string> Pieces(std::string_view path) {
    std::vector<std::string> out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        uint32_t cp = 0;
        if (c >= 0x20 && c < 0x7F) {
            // The backslash is doubled so that a path which really contains the text \x1B cannot
            // be mistaken for an escaped control byte.
            out.emplace_back(c == '\\' ? "\\\\" : std::string(1, path[i]));
            ++i;
        } else if (const size_t n = c >= 0x80 ? Utf8At(path, i, cp) : 0; n > 0) {
            // Four hex digits reach up to 0xFFFF; code points above that take the eight-digit
            // form.
            out.push_back(cp > 0xFFFF ? "\\U" + Hex(cp, 8) : "\\u" + Hex(cp, 4));
            i += n;
        } else {
            // Only this one byte is consumed, so decoding picks up again at the next byte after a
            // broken sequence. Control characters and DEL also end up here.
            out.push_back("\\x" + Hex(c, 2));
            ++i;
        }
    }
    return out;
}

std::string Quoted(std::string_view s) { return "\"" + VisiblePath(s, 40) + "\""; }

// port arrives already escaped and must not go through VisiblePath again, which would double its
// backslashes. holder is still raw, so it is escaped here.
std::string OpenHint(int code, const std::string& port, std::string_view holder) {
    switch (code) {
        case EACCES:
        case EPERM:
            return "You may not open " + port +
                   ". Serial ports belong to the dialout group: run \"sudo usermod -aG dialout $USER\", then log out and in again.";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "There is no device at " + port +
                   ". Check the cable and the adapter, and list the ports with \"ls /dev/serial/by-id\".";
        case EBUSY:
            if (!holder.empty())
                return port + " is in use by another program, " + VisiblePath(holder, 200) +
                       ". Close it, then connect again.";
            return port + " is in use by another program. Close it, then connect again.";
        case ENOTTY: return port + " is not a serial port.";
        case EINVAL: return "The port name " + port + " holds control characters; no such port is tried.";
        case ENAMETOOLONG: return "The port name " + port + " is longer than the system allows.";
        case EISDIR: return port + " is a folder, not a serial port.";
        default: return "The port was " + port + ".";
    }
}

// A network port: the server owns the line, so the advice is about the
// server and the way to it.
std::string NetworkHint(std::string_view step, int code, const std::string& port) {
    switch (code) {
        case ECONNREFUSED:
            return "Nothing takes connections at " + port +
                   ". Start the server there (ser2net), or check the host and the port.";
        case ETIMEDOUT:
            // Only a write timeout means that the server was reached but took no data; at any
            // other step it is reported as no answer.
            if (step == kWriteStepName)
                return "The server at " + port +
                       " took nothing for several seconds; the board may be holding the line.";
            return port + " did not answer in time. Check the host, the network and any firewall between.";
        case EHOSTUNREACH:
        case ENETUNREACH: return port + " cannot be reached from this machine. Check the host's name and the network.";
        case ENOENT: return "There is no socket at " + port + ".";
        case EACCES:
        case EPERM: return "You may not connect to " + port + ".";
        case EBUSY: return "Another client has the board at " + port + ". Close it, then connect again.";
        case EPIPE:
        case ECONNRESET:
            return "The server at " + port +
                   " ended the connection. Connect again when it is back (--reconnect does it by itself).";
        case EINVAL:
        case EOPNOTSUPP:
            if (step == kConfigureStepName)
                return "The server at " + port +
                       " cannot set the line this way. Choose another baud rate, framing or flow control.";
            // Outside the configure step these codes say nothing specific, so they share the
            // fallback below the switch.
            break;
        default: break;
    }
    // Empty sends PortFailureHint on to its own text about line settings, which suits a network
    // port as well.
    if (step == kParseSettingsStepName) return {};
    return "The port was " + port + ".";
}

}  // namespace

// Shortens by whole pieces, so an escape is kept or dropped entire. With maxChars 10,
// "/dev/ttyUSB0" leaves 7 characters beside the dots, 3 for the head and 4 for the tail, and
// becomes "/de...USB0".
std::string VisiblePath(std::string_view path, size_t maxChars) {
    const std::vector<std::string> pieces = Pieces(path);
    size_t total = 0;
    for (const std::string& p : pieces) total += p.size();
    std::string out;
    if (total <= maxChars) {
        out.reserve(total);
        for (const std::string& p : pieces) out += p;
        return out;
    }
    // Tested first because the subtraction is unsigned and would wrap for a limit below 3. With no
    // room, only the dots remain.
    const size_t room = maxChars > kEllipsis.size() ? maxChars - kEllipsis.size() : 0;
    // The end of a path (the device's own name) tells more than its start,
    // so the tail gets the larger half.
    const size_t headRoom = room / 2;
    size_t tailRoom = room - headRoom;
    size_t head = 0, used = 0;
    while (head < pieces.size() && used + pieces[head].size() <= headRoom) used += pieces[head++].size();
    // Room the head could not fill, because its next piece was too long, goes to the tail.
    tailRoom += headRoom - used;
    // tail is the index of the first piece kept at the end; it stops at head, so no piece is shown
    // twice.
    size_t tail = pieces.size(), tailUsed = 0;
    while (tail > head && tailUsed + pieces[tail - 1].size() <= tailRoom) tailUsed += pieces[--tail].size();
    for (size_t i = 0; i < head; ++i) out += pieces[i];
    out += kEllipsis;
    for (size_t i = tail; i < pieces.size(); ++i) out += pieces[i];
    return out;
}

std::string PortFailureHint(std::string_view step, int code, std::string_view devicePath, uint32_t baud,
                            std::string_view holder) {
    const std::string port = VisiblePath(devicePath);
    // A network name refused at opening with EINVAL skips the server advice, because OpenHint
    // explains that code as control characters in the name.
    if (IsNetworkPortName(devicePath) && !(step == kOpenStepName && code == EINVAL)) {
        if (std::string hint = NetworkHint(step, code, port); !hint.empty()) return hint;
    }
    if (step == kOpenStepName) return OpenHint(code, port, holder);
    // The rate alone decides between the two texts: 0 or anything above 0x7FFFFFFF is blamed on
    // the baud rate, any other value on the settings as a whole.
    if (step == kParseSettingsStepName) {
        // Zero or a rate past any port's range.
        if (baud == 0 || baud > 0x7FFFFFFFu)
            return "The baud rate " + Quoted(std::to_string(baud)) + " for " + port +
                   " is out of range. Give 50 to 12000000, for example " + port + ":115200.";
        return "The line settings for " + port + " are not understood. Give them as " + port + ":9600,8N1.";
    }
    if (step == kConfigureStepName) {
        // The driver kept the rate but changed the framing or the handshake.
        if (code == EOPNOTSUPP)
            return port +
                   " cannot do this framing or flow control. Choose another (a pseudo-terminal takes only 8N1 or 8N2).";
        // A baud of 0 means there is no rate to name, so the sentence speaks of the line settings
        // instead.
        return port + " does not take " +
               (baud == 0 ? std::string("these line settings") : std::to_string(baud) + " baud") +
               ". Choose another baud rate.";
    }
    // These steps work on a port that was already open, so the device codes mean a lost line here,
    // where OpenHint reads ENXIO and ENODEV as no device at that path.
    if (step == kQueuedBytesStepName || step == kReadStepName || step == kWriteStepName) {
        if (code == EIO || code == ENXIO || code == ENODEV)
            return "The line to " + port +
                   " was lost: the adapter was unplugged or the other end closed. Connect again when it is back.";
        if (code == ETIMEDOUT)
            return port + " took nothing for several seconds; the other end may be holding the line (flow control).";
        return "The port was " + port + ".";
    }
    // Reached by the remaining steps of a local port, such as checking the descriptor or reading
    // its settings; the caller gets no advice to show.
    return {};
}

}  // namespace vex

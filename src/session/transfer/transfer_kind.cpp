/*
 * Ties each protocol to its words and its lrzsz programs in one table, which parsing, display
 * names and the choice of helper all read. ParseTransferTarget turns typed text into a protocol
 * and path; HelperArgv builds the command, with the name from HelperProgram first. A raw transfer
 * has an empty program name, so its argv names nothing to run.
 */
#include "session/transfer/transfer_kind.h"

#include "platform/helper_process.h"

namespace vex {

namespace {

struct ProtocolRow {
    TransferProtocol protocol;
    const char* word;
    const char* name;
    const char* send;
    const char* receive;
};

// Both XMODEM rows share sx and rx; HelperArgv tells them apart on a send.
constexpr ProtocolRow kProtocols[] = {
    {TransferProtocol::Xmodem, "xmodem", "XMODEM", "sx", "rx"},
    {TransferProtocol::Xmodem1k, "xmodem-1k", "XMODEM-1K", "sx", "rx"},
    {TransferProtocol::Ymodem, "ymodem", "YMODEM", "sb", "rb"},
    {TransferProtocol::Zmodem, "zmodem", "ZMODEM", "sz", "rz"},
    {TransferProtocol::Raw, "raw", "raw", "", ""},
};

const ProtocolRow& RowOf(TransferProtocol p) {
    for (const ProtocolRow& r : kProtocols)
        if (r.protocol == p) return r;
    // A value without a row is treated as XMODEM, so a new protocol needs its row above.
    return kProtocols[0];
}

}  // namespace

std::optional<TransferTarget> ParseTransferTarget(std::string_view text, std::string* why) {
    // The first colon splits, so a path may hold more: "zmodem:/tmp/a:b" gives the path
    // "/tmp/a:b".
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view word = text.substr(0, colon);
        for (const ProtocolRow& r : kProtocols) {
            // The whole word must match, in lower case; "xmodem" does not match "xmodem-1k".
            if (word != r.word) continue;
            TransferTarget target{r.protocol, std::string(text.substr(colon + 1))};
            if (target.path.empty()) {
                if (why) *why = std::string(word) + ": needs a file or folder after the colon";
                return std::nullopt;
            }
            return target;
        }
    }
    if (why) *why = "'" + std::string(text) + "' is not PROTOCOL:PATH (xmodem, xmodem-1k, ymodem, zmodem or raw)";
    return std::nullopt;
}

const char* ProtocolWord(TransferProtocol p) { return RowOf(p).word; }
const char* ProtocolName(TransferProtocol p) { return RowOf(p).name; }

bool TakesBatch(TransferProtocol p) { return p == TransferProtocol::Ymodem || p == TransferProtocol::Zmodem; }

std::string HelperProgram(TransferProtocol p, TransferDirection d) {
    return d == TransferDirection::Send ? RowOf(p).send : RowOf(p).receive;
}

std::vector<std::string> HelperArgv(TransferProtocol p, TransferDirection d, const std::vector<std::string>& files) {
    std::vector<std::string> argv{HelperProgram(p, d)};
    if (d == TransferDirection::Send) {
        // Asks sx for 1K blocks.
        if (p == TransferProtocol::Xmodem1k) argv.push_back("-k");
    } else if (p == TransferProtocol::Xmodem || p == TransferProtocol::Xmodem1k) {
        argv.push_back("-c");  // CRC-16 rather than the checksum
    } else {
        argv.push_back("--restricted");
        argv.push_back("--rename");
    }
    if (!files.empty()) {
        // Ends the options, so a name beginning with '-' is still taken as a file. An XMODEM
        // receive into "a.bin" gives rx, -c, --, a.bin.
        argv.push_back("--");
        argv.insert(argv.end(), files.begin(), files.end());
    }
    return argv;
}

// sz and rz stand for the whole package; the other four names are not looked up.
bool LrzszInstalled() { return !FindProgram("sz").empty() && !FindProgram("rz").empty(); }

}  // namespace vex

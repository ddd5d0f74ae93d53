// What a file transfer is: its protocol, its direction, and the lrzsz helper
// with the arguments that run it. File names the user gave are arguments
// of their own (absolute, after "--"), never a shell's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

// `TransferProtocol`: XMODEM with 128-byte blocks (CRC when the receiver asks
// for it), XMODEM with 1K blocks, YMODEM batch, ZMODEM, or the raw bytes.
enum class TransferProtocol { Xmodem, Xmodem1k, Ymodem, Zmodem, Raw };
enum class TransferDirection { Send, Receive };

// "xmodem:FILE" as the command line and the menu give it.
struct TransferTarget {
    TransferProtocol protocol = TransferProtocol::Zmodem;
    std::string path;
};
// The protocol and path of "PROTOCOL:PATH", or empty with why.
std::optional<TransferTarget> ParseTransferTarget(std::string_view text, std::string* why);

// "xmodem", "xmodem-1k", "ymodem", "zmodem", "raw".
const char* ProtocolWord(TransferProtocol p);
// "XMODEM", "XMODEM-1K", "YMODEM", "ZMODEM", "raw".
const char* ProtocolName(TransferProtocol p);

// Whether one transfer takes several files (YMODEM and ZMODEM batches).
bool TakesBatch(TransferProtocol p);

// sx, sb, sz, rx, rb, rz; empty for a raw send.
std::string HelperProgram(TransferProtocol p, TransferDirection d);

// The helper's argv. Sends name the files (absolute paths); an XMODEM
// receive names the file to write in the helper's folder; YMODEM and
// ZMODEM receives take their names from the far end, in restricted mode
// (no "../", no absolute path) and renaming rather than replacing.
std::vector<std::string> HelperArgv(TransferProtocol p, TransferDirection d, const std::vector<std::string>& files);

// Whether lrzsz's programs are installed (sz in PATH), and what the menu
// says when they are not.
bool LrzszInstalled();
constexpr char kLrzszMissingText[] = "needs lrzsz (install the package lrzsz)";

}  // namespace vex

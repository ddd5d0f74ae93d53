// The connect command. The window's context-menu entry CONNECT/DISCONNECT
// calls Item1Click; the program's command line calls ConnectFromText. GUI
// thread only. What the command asks of the user goes through ConnectAsker,
// so the ask-again loop runs without widgets in the tests.
//
// The connection text is "port:baud", e.g. "ttyUSB0:38400". It is split at
// its last colon, since a Linux device path may hold colons of its own
// (/dev/serial/by-path/pci-0000:00:14.0-...) and a baud rate never does.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/port_list.h"

namespace vex {

class Terminal;

// The baud rates the dialog offers, in list order.
inline constexpr std::array<std::string_view, 15> kBaudRates = {
    "110",   "300",   "600",   "1200",   "2400",   "4800",   "9600",   "14400",
    "19200", "38400", "57600", "115200", "230400", "460800", "921600",
};
inline constexpr int kDefaultBaudIndex = 9;
inline constexpr std::string_view kDefaultBaud = kBaudRates[kDefaultBaudIndex];

// The settings value that remembers the last successful connection text.
inline constexpr char kCommPortValue[] = "CommPort";
inline constexpr char kNoPortsText[] = "No Serial Ports Found";
// Under it: the way to a port the system does not list.
inline constexpr char kNoPortsHint[] =
    "Hold Shift while you choose CONNECT to type a port's path and baud rate, for example /dev/ttyUSB0:115200.";

struct ConnectionText {
    std::string port;
    std::string baud;
};

// Port and baud rate, split at the last colon; nothing is trimmed. Empty
// without a colon.
std::optional<ConnectionText> SplitConnectionText(std::string_view text);

// "baud=<baud> parity=n data=8 stop=1": the line the command always asks for.
// The baud rate is not checked here; one that is not a number fails inside
// OpenPort at "BuildCommDCB".
std::string LineSettingsFor(std::string_view baud);

// What the dialog opens with: the ports, and the entries preselected for a
// connection text (its port, else the first; its baud rate if listed, else
// 38400). On OK the dialog leaves the user's choice in port and baud.
struct PortOffer {
    std::vector<SerialPortEntry> ports;
    int port = 0;
    int baud = kDefaultBaudIndex;
};
PortOffer OfferPorts(std::string_view text, std::vector<SerialPortEntry> ports);

// The user's side of the command; the window implements it over Qt widgets.
class ConnectAsker {
public:
    virtual ~ConnectAsker() = default;
    // Whether Shift is held at this moment: the typed query instead of the dialog.
    virtual bool ShiftDown() = 0;
    // The one-line query, prefilled with text; true on OK with text replaced.
    virtual bool QueryText(std::string& text) = 0;
    // The port dialog, modal, preselected as offered; true on OK.
    virtual bool ShowPortDialog(PortOffer& offer) = 0;
};

using PortLister = std::function<std::vector<SerialPortEntry>()>;

class ConnectCommand {
public:
    // The lister is asked each time the dialog is about to open.
    ConnectCommand(Terminal& t, ConnectAsker& asker, PortLister lister = DefaultLister());

    // Where the opening and closing go: OpenPort and ClosePort unless told
    // otherwise (the window sends them through the reconnect watch, so it
    // knows which port to bring back).
    using Opener = std::function<void(const std::string& port, const std::string& settings)>;
    using Closer = std::function<void()>;
    void SetPortActions(Opener open, Closer close) {
        open_ = std::move(open);
        close_ = std::move(close);
    }

    // Online: disconnects at once, nothing shown or saved. Offline: asks for
    // a connection text and opens it, asking again after every failed try
    // (the receive pump shows the failure over the next question) and after
    // a confirmed text without a colon, until the port is open or the user
    // cancels. The text that opened the port is saved as CommPort.
    void Item1Click();

    // The dialog for a connection text; false on Cancel or when there are no
    // ports ("No Serial Ports Found" is shown). On OK text becomes the chosen
    // "port:baud", exactly as the two lists show the entries.
    bool ChoosePort(std::string& text);

    // "PORT[:BAUD]" from the command line, the baud rate 38400 when none is
    // given; PORT a name under /dev or a path ("ttyUSB0:115200",
    // "/dev/ttyUSB0:115200"). True when online. A failure leaves its text
    // pending for the receive pump and the terminal offline; nothing is asked.
    // remember: saved as CommPort on success (not for the demo board's line).
    bool ConnectFromText(std::string_view text, bool remember = true);

    static PortLister DefaultLister();

private:
    // CommPort from the settings; when the store has none (it may refuse
    // writes), the last text that opened a port in this run.
    std::string SavedText() const;
    bool TryOpen(const ConnectionText& c);
    void Remember(const std::string& text);

    Terminal& t_;
    ConnectAsker& asker_;
    PortLister lister_;
    Opener open_;
    Closer close_;
    std::string lastOpened_;
};

}  // namespace vex

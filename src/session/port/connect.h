// The connect command. The window's context-menu entry CONNECT/DISCONNECT
// calls Item1Click; the program's command line calls ConnectFromText. GUI
// thread only. What the command asks of the user goes through ConnectAsker,
// so the ask-again loop runs without widgets in the tests.
//
// The connection text is "port:baud", e.g. "ttyUSB0:38400". It is split at
// its last colon, since a Linux device path may hold colons of its own
// (/dev/serial/by-path/pci-0000:00:14.0-...) and a baud rate never does.
// What follows the colon is the line text, one grammar for the dialog's
// saved texts, the typed query and the command line:
//     BAUD [, ITEM [, ITEM]] [,]
// BAUD is 50 to 12000000 in the digits 0-9, 38400 when empty; an ITEM is a
// framing ("7E1": data bits 5-8, parity N/E/O/M/S, stop bits 1 or 2) or a
// flow control ("rtscts", "xonxoff", "none"), each at most once, in either
// order, in any case; blanks around a comma are allowed, and so is one
// trailing comma: "ttyUSB0:9600, 7E1, xonxoff,".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/terminal_types.h"
#include "seams/serial_device.h"
#include "serial/port_list.h"
#include "session/setup/profiles.h"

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
// The last network port connected to ("rfc2217://lab:2000"), which the
// dialog lists after the serial ports.
inline constexpr char kNetPortValue[] = "NetPort";
inline constexpr char kNoPortsText[] = "No Serial Ports Found";
// Under it: the way to a port the system does not list.
inline constexpr char kNoPortsHint[] =
    "Hold Shift while you choose CONNECT to type a port's path and baud rate, for example /dev/ttyUSB0:115200.";

struct ConnectionText {
    std::string port;
    std::string baud;    // 38400 where the text leaves it empty ("ttyUSB0:")
    std::string suffix;  // after the baud rate's first comma, as typed; empty without
};

// Port, baud rate and suffix, split at the last colon and then at the first
// comma after it; the baud rate's blanks are trimmed, the port and the
// suffix are kept as typed. Empty without a colon. A network address
// ("rfc2217://HOST:PORT", "unix:PATH") is the port whole, with the tail
// after it split the same way, or 38400 without one.
std::optional<ConnectionText> SplitConnectionText(std::string_view text);

// The lowest and highest baud rates the line text takes: the slowest rate a
// termios driver names, and the fastest USB adapters' rate.
inline constexpr uint32_t kMinBaudRate = 50;
inline constexpr uint32_t kMaxBaudRate = 12000000;

// What is wrong with a connection text before any port is tried, in words
// for the user that quote the part typed and say what is allowed ("the port
// name is empty", "the baud rate \"0\" is out of range; give 50 to ...");
// empty when nothing is.
std::string ConnectionTextProblem(const ConnectionText& c);

// The line a suffix asks for; 8N1 without flow control when it is empty.
struct LineChoice {
    int dataBits = 8;
    char parity = 'n';  // n, e, o, m, s
    int stopBits = 1;
    LineFlow flow = LineFlow::None;
    friend bool operator==(const LineChoice&, const LineChoice&) = default;
};
// Nothing when the suffix breaks the grammar above.
std::optional<LineChoice> ParseLineSuffix(std::string_view suffix);

// The framings and flow controls the dialog offers, in list order, as the
// suffix names them; 8N1 and no flow control first.
inline constexpr std::array<std::string_view, 9> kFramings = {
    "8N1", "8E1", "8O1", "8N2", "7E1", "7O1", "7N1", "7E2", "7O2",
};
inline constexpr std::array<std::string_view, 3> kFlowWords = {"none", "rtscts", "xonxoff"};
// The suffix word of a flow control.
std::string_view FlowWord(LineFlow flow);

// The line a connection text asks for: its baud rate, its framing (8N1
// without a suffix) and its flow control, parsed once here and handed to
// OpenPort as they are. Nothing when ConnectionTextProblem refuses the baud
// rate or the suffix.
std::optional<LineSettings> LineSettingsFor(const ConnectionText& c);

// What the dialog opens with: the ports, and the entries preselected for a
// connection text (its port, else the first; its baud rate if listed, else
// 38400). On OK the dialog leaves the user's choice in port and baud.
// "save as profile": saves a connection text with the session's profile
// values under a name; empty on success, else why in words for the user.
using ProfileSaver = std::function<std::string(const std::string& name, const std::string& connection)>;

struct PortOffer {
    std::vector<SerialPortEntry> ports;
    int port = 0;
    int baud = kDefaultBaudIndex;
    int framing = 0;  // into kFramings; 8N1 for a suffix that names none of them
    int flow = 0;     // into kFlowWords
    // The profiles the dialog lists; on OK, profile >= 0 is the one chosen,
    // whose connection text goes as it is (a port the list lacks, an address).
    std::vector<ProfileEntry> profiles;
    int profile = -1;
    ProfileSaver saveProfile;  // empty: the dialog offers no saving
};
PortOffer OfferPorts(std::string_view text, std::vector<SerialPortEntry> ports);

// The connection text of the entries chosen: "port:baud" exactly as the lists
// show them, then ",<framing>" and ",<flow>" only where they are not 8N1 and
// none; empty when an entry is out of range.
std::string ChosenConnectionText(const PortOffer& offer);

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
    // knows which port to bring back, and it opens a network port off the
    // GUI thread). The opener says whether the port is online or being
    // connected.
    using Opener = std::function<bool(const std::string& port, const LineSettings& line)>;
    using Closer = std::function<void()>;
    void SetPortActions(Opener open, Closer close) {
        open_ = std::move(open);
        close_ = std::move(close);
    }
    // The dialog's profiles: listed each time it opens, and saved from it.
    using ProfileLister = std::function<std::vector<ProfileEntry>()>;
    void SetProfileActions(ProfileLister list, ProfileSaver save) {
        listProfiles_ = std::move(list);
        saveProfile_ = std::move(save);
    }

    // Online: disconnects at once, nothing shown or saved. Offline: asks for
    // a connection text and opens it, asking again after every failed try
    // (the receive pump shows the failure over the next question) and after
    // a confirmed text without a colon, until the port is open or the user
    // cancels. The text that opened the port is saved as CommPort.
    void Item1Click();

    // The dialog for a connection text; false on Cancel or when there are no
    // ports and no profiles ("No Serial Ports Found" is shown). The last
    // network port used is listed after the serial ports. On OK text becomes
    // ChosenConnectionText, or the chosen profile's text.
    bool ChoosePort(std::string& text);

    // "PORT[:BAUD[,SUFFIX]]" from the command line, the baud rate 38400 when
    // none is given; PORT a name under /dev or a path ("ttyUSB0:115200,7E1",
    // "/dev/ttyUSB0:115200"). True when online. A failure leaves its text
    // pending for the receive pump and the terminal offline; nothing is asked.
    // remember: saved as CommPort on success, as given (with ":38400" added
    // when it named no baud rate); not for the demo board's line.
    bool ConnectFromText(std::string_view text, bool remember = true);

    static PortLister DefaultLister();

private:
    // CommPort from the settings; when the store has none (it may refuse
    // writes), the last text that opened a port in this run.
    std::string SavedText() const;
    bool TryOpen(const ConnectionText& c);
    // The network port the dialog offers: NetPort, else CommPort's port when
    // it is one; empty when none was used.
    std::string LastNetworkPort() const;
    void Remember(const std::string& text);

    Terminal& t_;
    ConnectAsker& asker_;
    PortLister lister_;
    Opener open_;
    Closer close_;
    ProfileLister listProfiles_;
    ProfileSaver saveProfile_;
    std::string lastOpened_;
};

}  // namespace vex

#include "session/port/connect.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/port_address.h"
#include "model/terminal.h"
#include "serial/failure_steps.h"
#include "serial/port_failure_hint.h"
#include "serial/serial_port.h"

namespace vex {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The suffix's items, blanks around each trimmed; the last one empty when
// the text ends in a comma.
std::vector<std::string_view> SuffixItems(std::string_view suffix) {
    std::vector<std::string_view> items;
    for (;;) {
        const size_t comma = suffix.find(',');
        items.push_back(TrimBlanks(suffix.substr(0, comma)));
        if (comma == std::string_view::npos) return items;
        suffix.remove_prefix(comma + 1);
    }
}

// "7E1": data bits, parity letter, stop bits, in any case.
bool ParseFraming(std::string_view item, LineChoice& out) {
    if (item.size() != 3) return false;
    const char parity = Lower(item[1]);
    if (item[0] < '5' || item[0] > '8' || std::string_view("neoms").find(parity) == std::string_view::npos ||
        (item[2] != '1' && item[2] != '2'))
        return false;
    // Written only after all three characters have passed, so an item that turns out to be a flow
    // word leaves the choice untouched.
    out.dataBits = item[0] - '0';
    out.parity = parity;
    out.stopBits = item[2] - '0';
    return true;
}

bool ParseFlow(std::string_view item, LineFlow& out) {
    for (size_t i = 0; i < kFlowWords.size(); ++i) {
        if (SameWord(item, kFlowWords[i])) {
            // The position in kFlowWords is taken as the enum value, here and in FlowWord and
            // OfferPorts. The order of the words and of LineFlow must change together.
            out = static_cast<LineFlow>(i);
            return true;
        }
    }
    return false;
}

// The user's text in quotes, as it can be shown (escapes for anything that
// is not printable ASCII: a full-width digit is seen as not a digit).
std::string Quote(std::string_view text) { return "\"" + VisiblePath(text, 40) + "\""; }

constexpr char kBaudAdvice[] = "give 50 to 12000000 in the digits 0-9, as in :115200";
constexpr char kItemAdvice[] =
    "after the baud rate give a framing as 8N1 or 7E1 (data bits 5-8, parity N, E, O, M or S, stop bits 1 or 2) "
    "and a flow control (none, rtscts or xonxoff), each at most once";

std::string BaudProblem(std::string_view baud) {
    if (!std::all_of(baud.begin(), baud.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "the baud rate " + Quote(baud) + " is not a number; " + kBaudAdvice;
    // Leading zeros do not make a rate larger.
    const std::string_view digits = baud.substr(std::min(baud.find_first_not_of('0'), baud.size()));
    uint64_t rate = 0;
    if (digits.size() <= 9)
        for (char c : digits) rate = rate * 10 + static_cast<uint64_t>(c - '0');
    if (digits.size() > 9 || rate < kMinBaudRate || rate > kMaxBaudRate)
        return "the baud rate " + Quote(baud) + " is out of range; " + kBaudAdvice;
    return {};
}

// What is wrong with a suffix's items, or empty; choice filled when nothing is.
std::string SuffixProblem(std::string_view suffix, LineChoice& choice) {
    const std::vector<std::string_view> items = SuffixItems(suffix);
    std::string_view framing, flow;  // as typed, once seen
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string_view item = items[i];
        if (item.empty()) {
            if (i + 1 == items.size()) break;  // the one trailing comma
            return "two commas with nothing between them in " + Quote(suffix) + "; " + kItemAdvice;
        }
        LineChoice parsed;
        if (ParseFraming(item, parsed)) {
            if (!framing.empty()) return "two framings, " + Quote(framing) + " and " + Quote(item) + "; " + kItemAdvice;
            framing = item;
            choice.dataBits = parsed.dataBits;
            choice.parity = parsed.parity;
            choice.stopBits = parsed.stopBits;
        } else if (ParseFlow(item, parsed.flow)) {
            if (!flow.empty()) return "two flow controls, " + Quote(flow) + " and " + Quote(item) + "; " + kItemAdvice;
            flow = item;
            choice.flow = parsed.flow;
        } else {
            return Quote(item) + " is neither a framing nor a flow control; " + kItemAdvice;
        }
    }
    return {};
}

// A problem's words as the advice under a failure: capital first, full stop.
std::string AsSentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text + ".";
}

}  // namespace

std::optional<ConnectionText> SplitConnectionText(std::string_view text) {
    // A network address holds colons of its own ("tcp://HOST:PORT",
    // "[::1]"): the tail, if any, starts after it.
    if (const std::optional<size_t> address = PortAddressLength(text)) {
        const std::string_view rest = text.substr(*address);
        if (rest.empty() || rest[0] != ':') return ConnectionText{std::string(text), std::string(kDefaultBaud), {}};
        std::optional<ConnectionText> c = SplitConnectionText(rest);
        c->port = std::string(text.substr(0, *address));
        return c;
    }
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view tail = text.substr(colon + 1);
    const size_t comma = tail.find(',');
    ConnectionText c{std::string(text.substr(0, colon)), std::string(TrimBlanks(tail.substr(0, comma))), {}};
    if (comma != std::string_view::npos) c.suffix = std::string(tail.substr(comma + 1));
    if (c.baud.empty()) c.baud = kDefaultBaud;
    return c;
}

std::string ConnectionTextProblem(const ConnectionText& c) {
    if (c.port.empty()) return "the port name is empty";
    if (std::string problem = BaudProblem(c.baud); !problem.empty()) return problem;
    LineChoice unused;
    return SuffixProblem(c.suffix, unused);
}

std::string_view FlowWord(LineFlow flow) { return kFlowWords[static_cast<size_t>(flow)]; }

std::optional<LineChoice> ParseLineSuffix(std::string_view suffix) {
    LineChoice choice;
    if (!SuffixProblem(suffix, choice).empty()) return std::nullopt;
    return choice;
}

std::optional<LineSettings> LineSettingsFor(const ConnectionText& c) {
    const std::optional<LineChoice> choice = ParseLineSuffix(c.suffix);
    if (!choice || !BaudProblem(c.baud).empty()) return std::nullopt;
    LineSettings line;
    line.BaudRate = 0;
    for (char d : c.baud) line.BaudRate = line.BaudRate * 10 + static_cast<uint32_t>(d - '0');
    line.ByteSize = static_cast<uint8_t>(choice->dataBits);
    line.Parity = choice->parity;
    line.StopBits = static_cast<uint8_t>(choice->stopBits);
    line.CtsFlow = choice->flow == LineFlow::RtsCts;
    line.XonXoff = choice->flow == LineFlow::XonXoff;
    return line;
}

PortOffer OfferPorts(std::string_view text, std::vector<SerialPortEntry> ports) {
    const std::optional<ConnectionText> split = SplitConnectionText(text);
    const std::string port = split ? split->port : std::string(text);
    const std::string_view baud = split ? std::string_view(split->baud) : kDefaultBaud;

    PortOffer offer;
    // A saved path that names a listed port, as /dev/ttyUSB0 or by its
    // stable link, preselects that port too.
    const std::string path = DevicePath(port);
    auto names = [&](const SerialPortEntry& e) {
        return e.name == port || DevicePath(e.name) == path || (!e.stablePath.empty() && e.stablePath == port);
    };
    if (auto it = std::find_if(ports.begin(), ports.end(), names); it != ports.end())
        offer.port = static_cast<int>(it - ports.begin());
    if (auto it = std::find(kBaudRates.begin(), kBaudRates.end(), baud); it != kBaudRates.end())
        offer.baud = static_cast<int>(it - kBaudRates.begin());
    // A stored suffix that cannot be parsed is ignored: 8N1, no flow control.
    if (const std::optional<LineChoice> line = ParseLineSuffix(split ? split->suffix : std::string())) {
        const std::string framing = std::to_string(line->dataBits) + static_cast<char>(line->parity - 'a' + 'A') +
                                    std::to_string(line->stopBits);
        if (auto it = std::find(kFramings.begin(), kFramings.end(), framing); it != kFramings.end())
            offer.framing = static_cast<int>(it - kFramings.begin());
        offer.flow = static_cast<int>(line->flow);
    }
    offer.ports = std::move(ports);
    return offer;
}

PortLister ConnectCommand::DefaultLister() {
    return [] { return ListSerialPorts(); };
}

ConnectCommand::ConnectCommand(Terminal& t, ConnectAsker& asker, PortLister lister)
    : t_(t), asker_(asker), lister_(std::move(lister)) {}

std::string ConnectCommand::SavedText() const {
    std::optional<std::string> saved = t_.io.settings->ReadString(kCommPortValue);
    return saved && !saved->empty() ? *saved : lastOpened_;
}

void ConnectCommand::Remember(const std::string& text) {
    lastOpened_ = text;
    // Kept for this run either way; the store says why on standard error.
    if (!t_.io.settings->WriteString(kCommPortValue, text))
        t_.io.trace->AddPlainLine("NOTE: the connection is not remembered: the settings file cannot be written");
    // The last network port stays on offer after a local port was used.
    if (const std::optional<ConnectionText> c = SplitConnectionText(text); c && IsNetworkPortName(c->port))
        t_.io.settings->WriteString(kNetPortValue, c->port);
}

std::string ConnectCommand::LastNetworkPort() const {
    if (const std::optional<std::string> saved = t_.io.settings->ReadString(kNetPortValue);
        saved && IsNetworkPortName(*saved))
        return *saved;
    const std::optional<ConnectionText> c = SplitConnectionText(SavedText());
    return c && IsNetworkPortName(c->port) ? c->port : std::string();
}

bool ConnectCommand::TryOpen(const ConnectionText& c) {
    if (const std::string problem = ConnectionTextProblem(c); !problem.empty()) {
        // Said before any device is asked: "/dev/" would only answer "Is a
        // directory", and a line text the device cannot read fails where the
        // device would, with the user's own words as the advice.
        if (c.port.empty())
            LeaveRefusal(t_.link, *t_.io.device, kOpenStepName, problem, {});
        else
            LeaveRefusal(t_.link, *t_.io.device, kParseSettingsStepName, {}, AsSentence(problem));
        return false;
    }
    const LineSettings line = *LineSettingsFor(c);
    // A network port being connected counts as opened here: its outcome
    // comes later, and a failure is shown then, not asked about again.
    if (open_) return open_(c.port, line);
    OpenPort(t_, c.port, line);
    return t_.link.CommState.load() == kOnline;
}

void ConnectCommand::Item1Click() {
    // Decided once: a retry keeps the way the user started with.
    const bool typed = asker_.ShiftDown();
    std::string text = SavedText();
    if (t_.link.CommState.load() == kOnline) {
        if (close_)
            close_();
        else
            ClosePort(t_);
        return;
    }
    for (;;) {
        const bool confirmed = typed ? asker_.QueryText(text) : ChoosePort(text);
        // Also ends the loop when ChoosePort found no ports or got an index out of range, not just
        // on Cancel.
        if (!confirmed) return;
        if (const std::optional<ConnectionText> c = SplitConnectionText(text); c && TryOpen(*c)) {
            Remember(text);
            return;
        }
    }
}

std::string ChosenConnectionText(const PortOffer& offer) {
    auto in = [](int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; };
    if (!in(offer.port, offer.ports.size()) || !in(offer.baud, kBaudRates.size()) ||
        !in(offer.framing, kFramings.size()) || !in(offer.flow, kFlowWords.size()))
        return {};
    std::string text = offer.ports[static_cast<size_t>(offer.port)].name + ":" +
                       std::string(kBaudRates[static_cast<size_t>(offer.baud)]);
    // 8N1 without flow control is the plain text it always was.
    if (offer.framing != 0) text += "," + std::string(kFramings[static_cast<size_t>(offer.framing)]);
    if (offer.flow != 0) text += "," + std::string(kFlowWords[static_cast<size_t>(offer.flow)]);
    return text;
}

bool ConnectCommand::ChoosePort(std::string& text) {
    std::vector<SerialPortEntry> ports = lister_();
    // No system lists a network port: the last one used is an entry of its own.
    if (const std::string net = LastNetworkPort(); !net.empty()) ports.push_back({net, net + "  (network)", {}});
    std::vector<ProfileEntry> profiles = listProfiles_ ? listProfiles_() : std::vector<ProfileEntry>();
    // A profile may name a port the system does not list (an address).
    if (ports.empty() && profiles.empty()) {
        t_.io.messages->ShowDetailed(kNoPortsText, kNoPortsHint);
        return false;
    }
    PortOffer offer = OfferPorts(text, std::move(ports));
    offer.profiles = std::move(profiles);
    offer.saveProfile = saveProfile_;
    if (!asker_.ShowPortDialog(offer)) return false;
    if (offer.profile >= 0 && static_cast<size_t>(offer.profile) < offer.profiles.size()) {
        text = offer.profiles[static_cast<size_t>(offer.profile)].connection;
        return !text.empty();
    }
    std::string chosen = ChosenConnectionText(offer);
    if (chosen.empty()) return false;
    text = std::move(chosen);
    return true;
}

bool ConnectCommand::ConnectFromText(std::string_view text, bool remember) {
    const std::optional<ConnectionText> split = SplitConnectionText(text);
    const ConnectionText c = split.value_or(ConnectionText{std::string(text), std::string(kDefaultBaud), {}});
    if (!TryOpen(c)) return false;
    // The given text is saved whole when it had a colon, because joining only port and baud would
    // lose the suffix. "ttyUSB0" alone is saved as "ttyUSB0:38400", since Item1Click does not
    // accept a text without a colon.
    if (remember) Remember(split ? std::string(text) : c.port + ":" + c.baud);
    return true;
}

}  // namespace vex

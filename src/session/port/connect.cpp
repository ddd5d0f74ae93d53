/*
 * Carries a connection text, "port:baud" with an optional framing and flow control, from its
 * source to an open port and back into the settings. SplitConnectionText cuts the text up,
 * ParseLineSuffix reads the part after the comma, and LineSettingsFor turns the result into the
 * settings string that TryOpen hands to the opener. OfferPorts and ChoosePort translate between
 * the same text and the dialog's list indices. Both Item1Click and ConnectFromText rely on TryOpen
 * for the outcome and save the text only when it reports the port online.
 */
#include "session/port/connect.h"

#include <algorithm>
#include <cerrno>

#include "model/terminal.h"
#include "serial/failure_steps.h"
#include "serial/serial_port.h"

namespace vex {

std::optional<ConnectionText> SplitConnectionText(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    ConnectionText c{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1)), {}};
    if (const size_t comma = c.baud.find(','); comma != std::string::npos) {
        // The suffix is copied out before the resize cuts it off. "ttyUSB0:9600,7E1,xonxoff" gives
        // baud "9600" and suffix "7E1,xonxoff"; later commas stay for ParseLineSuffix.
        c.suffix = c.baud.substr(comma + 1);
        c.baud.resize(comma);
    }
    // Checked after the suffix is removed, so "ttyUSB0:,7E1" gets the default rate as well and
    // keeps its framing.
    if (c.baud.empty()) c.baud = kDefaultBaud;
    return c;
}

std::string ConnectionTextProblem(const ConnectionText& c) {
    if (c.port.empty()) return "the port name is empty";
    return {};
}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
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

}  // namespace

std::string_view FlowWord(LineFlow flow) { return kFlowWords[static_cast<size_t>(flow)]; }

std::optional<LineChoice> ParseLineSuffix(std::string_view suffix) {
    LineChoice choice;
    if (suffix.empty()) return choice;
    // Each flag closes its parser once used. In "7E1,8N1" the second item is no longer tried as a
    // framing, fails as a flow word, and the whole suffix is refused.
    bool framing = false, flow = false;
    for (;;) {
        const size_t comma = suffix.find(',');
        // On the last item comma is npos, and substr then takes everything that is left.
        const std::string_view item = suffix.substr(0, comma);
        if (!framing && ParseFraming(item, choice))
            framing = true;
        else if (!flow && ParseFlow(item, choice.flow))
            flow = true;
        else
            return std::nullopt;  // empty, unknown or named twice
        if (comma == std::string_view::npos) return choice;
        // Skips the item and its comma. A trailing comma, as in "7E1,", leaves an empty item for
        // the next round, which neither parser accepts.
        suffix.remove_prefix(comma + 1);
    }
}

std::string LineSettingsFor(std::string_view baud) {
    std::string s = "baud=";
    s.append(baud);
    s += " parity=n data=8 stop=1";
    return s;
}

std::string LineSettingsFor(const ConnectionText& c) {
    const std::optional<LineChoice> line = ParseLineSuffix(c.suffix);
    // "9600" with suffix "9X9" becomes "baud=9600,9X9 parity=n data=8 stop=1". The unreadable part
    // stays visible in the settings instead of being dropped for a line the user did not ask for.
    if (!line) return LineSettingsFor(c.baud + "," + c.suffix);
    // "9600,7E1,xonxoff" ends as "baud=9600 parity=e data=7 stop=1 xon=on"; without flow control
    // nothing follows the stop bits.
    std::string s = "baud=" + c.baud + " parity=";
    s += line->parity;
    s += " data=" + std::to_string(line->dataBits) + " stop=" + std::to_string(line->stopBits);
    if (line->flow == LineFlow::RtsCts) s += " octs=on rts=hs";
    if (line->flow == LineFlow::XonXoff) s += " xon=on";
    return s;
}

PortOffer OfferPorts(std::string_view text, std::vector<SerialPortEntry> ports) {
    const std::optional<ConnectionText> split = SplitConnectionText(text);
    const std::string port = split ? split->port : std::string(text);
    // A view into split, which therefore has to live until the rate has been looked up.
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
        // Rebuilt in the spelling of kFramings, with a capital parity letter, because the search
        // compares exactly: a typed "7e1" becomes "7E1" and finds index 4. A valid framing outside
        // the list, such as "7M1", leaves index 0.
        const std::string framing = std::to_string(line->dataBits) +
                                    static_cast<char>(line->parity - 'a' + 'A') + std::to_string(line->stopBits);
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
    t_.io.settings->WriteString(kCommPortValue, text);  // not remembered if refused
}

bool ConnectCommand::TryOpen(const ConnectionText& c) {
    if (const std::string problem = ConnectionTextProblem(c); !problem.empty()) {
        // Said before any device is asked: "/dev/" would only answer "Is a directory".
        t_.link.CommErrorText.Set(SerialFailureText(kOpenStepName, EINVAL, problem));
        // Counts as a failed attempt like any other, so Item1Click asks again and ConnectFromText
        // returns false, with the opener never called.
        return false;
    }
    if (open_)
        open_(c.port, LineSettingsFor(c));
    else
        OpenPort(t_, c.port, LineSettingsFor(c));
    // Read straight after the call, so an opener that only started the work and returned would be
    // taken for a failure.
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

bool ConnectCommand::ChoosePort(std::string& text) {
    std::vector<SerialPortEntry> ports = lister_();
    if (ports.empty()) {
        t_.io.messages->ShowDetailed(kNoPortsText, kNoPortsHint);
        return false;
    }
    PortOffer offer = OfferPorts(text, std::move(ports));
    if (!asker_.ShowPortDialog(offer)) return false;
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    // All four indices are checked because the dialog may have changed any of them.
    auto in = [](int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; };
    if (!in(offer.port, offer.ports.size()) || !in(offer.baud, kBaudRates.size()) ||
        !in(offer.framing, kFramings.size()) || !in(offer.flow, kFlowWords.size()))
        return false;
    text = offer.ports[static_cast<size_t>(offer.port)].name + ":" + std::string(kBaudRates[static_cast<size_t>(offer.baud)]);
    // 8N1 without flow control is the plain text it always was.
    if (offer.framing != 0) text += "," + std::string(kFramings[static_cast<size_t>(offer.framing)]);
    // Independent of the framing: 9600 with 8N1 and RTS/CTS gives "ttyUSB0:9600,rtscts", which
    // ParseLineSuffix reads back to the same choice.
    if (offer.flow != 0) text += "," + std::string(kFlowWords[static_cast<size_t>(offer.flow)]);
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

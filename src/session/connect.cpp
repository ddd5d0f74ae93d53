/*
 * Turns a saved, typed or picked "port:baud" text into an open serial port and keeps the text that
 * worked for next time. Item1Click and ConnectFromText both go through TryOpen, which builds the
 * settings string and then judges the attempt by CommState. On the dialog way OfferPorts breaks
 * the text into list indices and ChoosePort joins the chosen entries into a text again. Remember
 * runs only after a successful open, so a text that failed never replaces the saved one.
 */
#include "session/connect.h"

#include <algorithm>

#include "model/terminal.h"
#include "serial/serial_port.h"

namespace vex {

std::optional<ConnectionText> SplitConnectionText(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return ConnectionText{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::string LineSettingsFor(std::string_view baud) {
    std::string s = "baud=";
    s.append(baud);
    s += " parity=n data=8 stop=1";
    return s;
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
        // The emptiness check matters when nothing is saved yet: an empty port name would
        // otherwise match the first entry that has no stable link.
        return e.name == port || DevicePath(e.name) == path || (!e.stablePath.empty() && e.stablePath == port);
    };
    if (auto it = std::find_if(ports.begin(), ports.end(), names); it != ports.end())
        offer.port = static_cast<int>(it - ports.begin());
    // "ttyUSB0:115200" gives index 11; a rate outside the list, such as 250000, leaves the default
    // index 9.
    if (auto it = std::find(kBaudRates.begin(), kBaudRates.end(), baud); it != kBaudRates.end())
        offer.baud = static_cast<int>(it - kBaudRates.begin());
    // Moved last, because the searches above still read ports.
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
    if (open_)
        open_(c.port, LineSettingsFor(c.baud));
    else
        OpenPort(t_, c.port, LineSettingsFor(c.baud));
    // Neither way of opening returns a result, so CommState is the only answer. An opener set
    // through SetPortActions must therefore have finished its attempt when it returns.
    return t_.st.CommState.load() == kOnline;
}

void ConnectCommand::Item1Click() {
    // Decided once: a retry keeps the way the user started with.
    const bool typed = asker_.ShiftDown();
    std::string text = SavedText();
    if (t_.st.CommState.load() == kOnline) {
        if (close_)
            close_();
        else
            ClosePort(t_);
        return;
    }
    for (;;) {
        // The text outlives the round, so after a failed open the next question starts from what
        // the user just entered, not from the saved text.
        const bool confirmed = typed ? asker_.QueryText(text) : ChoosePort(text);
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
    if (offer.port < 0 || offer.port >= static_cast<int>(offer.ports.size()) || offer.baud < 0 ||
        offer.baud >= static_cast<int>(kBaudRates.size()))
        return false;
    text = offer.ports[static_cast<size_t>(offer.port)].name + ":" + std::string(kBaudRates[static_cast<size_t>(offer.baud)]);
    return true;
}

bool ConnectCommand::ConnectFromText(std::string_view text, bool remember) {
    // Without a colon the whole text is the port: "ttyUSB0" is opened, and remembered, as
    // "ttyUSB0:38400".
    ConnectionText c = SplitConnectionText(text).value_or(ConnectionText{std::string(text), std::string(kDefaultBaud)});
    if (!TryOpen(c)) return false;
    if (remember) Remember(c.port + ":" + c.baud);
    return true;
}

}  // namespace vex

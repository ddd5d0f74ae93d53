/*
 * Drives DTR and RTS through the device, reads the board's lines back, and keeps the outcome in
 * link.Line. The setters check Online, call the device through Drive and write the state only
 * after the device has accepted, so a refusal leaves the old value in place and comes back as a
 * line of text from Refusal. PulseDtr only lowers DTR and notes the tick; DtrPulseStep has to be
 * called repeatedly with the same tick counter to raise it again.
 */
#include "serial/line_control.h"

#include <cerrno>

#include "model/link_state.h"

namespace vex {

namespace {

const char* LineName(ControlLine line) { return line == ControlLine::Dtr ? "DTR" : "RTS"; }

// The device's reason, in words a user can act on: a pseudo-terminal and
// other ports without modem lines answer "Inappropriate ioctl".
std::string Refusal(const LinkState& link, SerialDevice& device, ControlLine line, const char* what) {
    // Fetched before anything else, because LastError belongs to the latest failed call and
    // another device call could replace it.
    const int code = device.LastError();
    std::string s = LineName(line);
    s += " could not be ";
    s += what;
    s += " on ";
    s += link.PortName();
    s += ": ";
    if (code == ENOTTY || code == EINVAL)
        s += "the port has no modem lines (a pseudo-terminal has none)";
    else
        s += device.ErrorText(code);
    return s;
}

bool Online(const LinkState& link) { return link.CommState.load() == kOnline; }

// An exception from the device counts as a plain refusal, so callers have one failure path.
bool Drive(const LinkState& link, SerialDevice& device, ControlLine line, bool raised) {
    try {
        return device.SetControlLine(link.CommHandle.load(), line, raised);
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string SetControlLine(LinkState& link, SerialDevice& device, ControlLine line, bool raised) {
    if (!Online(link)) return {};
    if (!Drive(link, device, line, raised)) return Refusal(link, device, line, raised ? "raised" : "lowered");
    (line == ControlLine::Dtr ? link.Line.Dtr : link.Line.Rts) = raised;
    // An explicit DTR setting overrides a running pulse; otherwise DtrPulseStep would raise the
    // line again after the user lowered it.
    if (line == ControlLine::Dtr) link.Line.DtrPulsing = false;
    return {};
}

std::string PulseDtr(LinkState& link, SerialDevice& device, uint32_t now) {
    if (!Online(link)) return {};
    if (!Drive(link, device, ControlLine::Dtr, false)) return Refusal(link, device, ControlLine::Dtr, "pulsed");
    link.Line.Dtr = false;
    link.Line.DtrPulsing = true;
    // A second pulse during the first restarts the time, so DTR stays low for longer.
    link.Line.DtrPulseTick = now;
    return {};
}

void DtrPulseStep(LinkState& link, SerialDevice& device, uint32_t now) {
    LineControlState& l = link.Line;
    if (!l.DtrPulsing) return;
    if (!Online(link)) {
        // Closed (or being checked) meanwhile: the next open raises DTR anyway.
        if (link.CommState.load() == kOffline) l.DtrPulsing = false;
        return;
    }
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x54 is 100 ms, which
    // ends the pulse.
    if (now - l.DtrPulseTick < kDtrPulseMs) return;
    // Cleared before the call, so a failed raise is not retried on each tick; Dtr then stays
    // false.
    l.DtrPulsing = false;
    if (Drive(link, device, ControlLine::Dtr, true)) l.Dtr = true;
}

void ReadModemLines(LinkState& link, SerialDevice& device) {
    ModemLines& m = link.Line.Modem;
    if (!Online(link)) {
        if (link.CommState.load() == kOffline) m = ModemLines{};
        return;
    }
    ModemLines now;
    try {
        now.Known = device.ModemStatus(link.CommHandle.load(), now);
    } catch (...) {
        now.Known = false;
    }
    // A failed read may have filled some fields, so all but ControlUnreported go back to their
    // defaults.
    if (!now.Known) now = ModemLines{.ControlUnreported = now.ControlUnreported};
    m = now;
}

std::string ModemLinesText(const ModemLines& m) {
    const std::string note = m.ControlUnreported ? "  (the server does not report DTR/RTS)" : "";
    if (!m.Known) return "modem lines n/a" + note;
    auto one = [](const char* name, bool on) { return std::string(name) + (on ? " on" : " off"); };
    return one("CTS", m.Cts) + "  " + one("DSR", m.Dsr) + "  " + one("DCD", m.Dcd) + "  " + one("RI", m.Ri) + note;
}

std::string ApplyLineChoices(LinkState& link, SerialDevice& device, uint32_t now, DtrChoice dtr, RtsChoice rts) {
    std::string out;
    auto add = [&out](const std::string& why) {
        if (why.empty()) return;
        if (!out.empty()) out += '\n';
        out += why;
    };
    // RTS is settled first, so it already has its chosen level when DTR changes or its pulse
    // begins.
    if (rts != RtsChoice::Keep) add(SetControlLine(link, device, ControlLine::Rts, rts == RtsChoice::On));
    if (dtr == DtrChoice::Pulse)
        add(PulseDtr(link, device, now));
    else if (dtr != DtrChoice::Keep)
        add(SetControlLine(link, device, ControlLine::Dtr, dtr == DtrChoice::On));
    return out;
}

}  // namespace vex

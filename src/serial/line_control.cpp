#include "serial/line_control.h"

#include <cerrno>

#include "model/terminal.h"

namespace vex {

namespace {

const char* LineName(ControlLine line) { return line == ControlLine::Dtr ? "DTR" : "RTS"; }

// The device's reason, in words a user can act on: a pseudo-terminal and
// other ports without modem lines answer "Inappropriate ioctl".
std::string Refusal(Terminal& t, ControlLine line, const char* what) {
    const int code = t.io.device->LastError();
    std::string s = LineName(line);
    s += " could not be ";
    s += what;
    s += " on ";
    s += t.link.PortName();
    s += ": ";
    if (code == ENOTTY || code == EINVAL)
        s += "the port has no modem lines (a pseudo-terminal has none)";
    else
        s += t.io.device->ErrorText(code);
    return s;
}

bool Online(const Terminal& t) { return t.link.CommState.load() == kOnline; }

bool Drive(Terminal& t, ControlLine line, bool raised) {
    try {
        return t.io.device->SetControlLine(t.link.CommHandle.load(), line, raised);
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string SetControlLine(Terminal& t, ControlLine line, bool raised) {
    if (!Online(t)) return {};
    if (!Drive(t, line, raised)) return Refusal(t, line, raised ? "raised" : "lowered");
    (line == ControlLine::Dtr ? t.link.Line.Dtr : t.link.Line.Rts) = raised;
    if (line == ControlLine::Dtr) t.link.Line.DtrPulsing = false;
    return {};
}

std::string PulseDtr(Terminal& t) {
    if (!Online(t)) return {};
    if (!Drive(t, ControlLine::Dtr, false)) return Refusal(t, ControlLine::Dtr, "pulsed");
    t.link.Line.Dtr = false;
    t.link.Line.DtrPulsing = true;
    t.link.Line.DtrPulseTick = t.Now();
    return {};
}

void DtrPulseStep(Terminal& t) {
    LineControlState& l = t.link.Line;
    if (!l.DtrPulsing) return;
    if (!Online(t)) {
        // Closed (or being checked) meanwhile: the next open raises DTR anyway.
        if (t.link.CommState.load() == kOffline) l.DtrPulsing = false;
        return;
    }
    if (t.Elapsed(l.DtrPulseTick) < kDtrPulseMs) return;
    l.DtrPulsing = false;
    if (Drive(t, ControlLine::Dtr, true)) l.Dtr = true;
}

void ReadModemLines(Terminal& t) {
    ModemLines& m = t.link.Line.Modem;
    if (!Online(t)) {
        if (t.link.CommState.load() == kOffline) m = ModemLines{};
        return;
    }
    ModemLines now;
    try {
        now.Known = t.io.device->ModemStatus(t.link.CommHandle.load(), now);
    } catch (...) {
        now.Known = false;
    }
    if (!now.Known) now = ModemLines{.ControlUnreported = now.ControlUnreported};
    m = now;
}

std::string ModemLinesText(const ModemLines& m) {
    const std::string note = m.ControlUnreported ? "  (the server does not report DTR/RTS)" : "";
    if (!m.Known) return "modem lines n/a" + note;
    auto one = [](const char* name, bool on) { return std::string(name) + (on ? " on" : " off"); };
    return one("CTS", m.Cts) + "  " + one("DSR", m.Dsr) + "  " + one("DCD", m.Dcd) + "  " + one("RI", m.Ri) + note;
}

std::string ApplyLineChoices(Terminal& t, DtrChoice dtr, RtsChoice rts) {
    std::string out;
    auto add = [&out](const std::string& why) {
        if (why.empty()) return;
        if (!out.empty()) out += '\n';
        out += why;
    };
    if (rts != RtsChoice::Keep) add(SetControlLine(t, ControlLine::Rts, rts == RtsChoice::On));
    if (dtr == DtrChoice::Pulse)
        add(PulseDtr(t));
    else if (dtr != DtrChoice::Keep)
        add(SetControlLine(t, ControlLine::Dtr, dtr == DtrChoice::On));
    return out;
}

}  // namespace vex

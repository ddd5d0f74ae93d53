// The line's settings beyond the rate: framing and flow control as the
// device applies them, DTR and RTS, and the modem lines.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "serial/line_control.h"
#include "serial_pty.h"
#include "session/port/connect.h"
#include "session/status/timers.h"

namespace vex::test {
namespace {

// The termios bits each framing and handshake asks for, against the C
// library's own constants.
TEST(LineFlags, FramingAndHandshakeBits) {
    struct Row {
        const char* name;
        LineSettings settings;
        unsigned cflag;
        unsigned iflag;
    } rows[] = {
        {"8N1", {9600, 8, 'n', 1, false, false}, CS8, 0},
        {"7E1", {9600, 7, 'e', 1, false, false}, CS7 | PARENB, 0},
        {"8O2", {9600, 8, 'o', 2, false, false}, CS8 | PARENB | PARODD | CSTOPB, 0},
        {"5M1", {9600, 5, 'm', 1, false, false}, CS5 | PARENB | PARODD | CMSPAR, 0},
        {"6S1", {9600, 6, 's', 1, false, false}, CS6 | PARENB | CMSPAR, 0},
        {"RtsCts", {9600, 8, 'n', 1, true, false}, CS8 | CRTSCTS, 0},
        {"XonXoff", {9600, 8, 'n', 1, false, true}, CS8, IXON | IXOFF},
    };
    for (const Row& r : rows) {
        const TermiosLineFlags f = LineFlags(r.settings);
        EXPECT_EQ(f.cflag, r.cflag) << r.name;
        EXPECT_EQ(f.iflag, r.iflag) << r.name;
    }
}

// What the connection text's suffix asks for reaches the line: after the
// open, tcgetattr shows it. A pseudo-terminal keeps stop bits and both
// handshakes, but forces 8 data bits without parity: every other framing is
// refused at "SetCommState" and the port is closed again.
TEST(OpenPort, EachFramingAndFlowChoiceOnAPseudoTerminal) {
    struct Row {
        const char* suffix;
        bool opens;
        unsigned cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS
        unsigned iflag;  // of IXON | IXOFF
        LineFlow flow;
    } rows[] = {
        {"", true, CS8, 0, LineFlow::None},
        {"8N2", true, CS8 | CSTOPB, 0, LineFlow::None},
        {"rtscts", true, CS8 | CRTSCTS, 0, LineFlow::RtsCts},
        {"xonxoff", true, CS8, IXON | IXOFF, LineFlow::XonXoff},
        {"8N2,xonxoff", true, CS8 | CSTOPB, IXON | IXOFF, LineFlow::XonXoff},
        {"none", true, CS8, 0, LineFlow::None},
        {"7E1", false, 0, 0, LineFlow::None},
        {"8O1", false, 0, 0, LineFlow::None},
        {"8M1", false, 0, 0, LineFlow::None},
        {"5N1", false, 0, 0, LineFlow::None},
    };
    const unsigned kAsked = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.suffix);
        PtyTerminal p;
        // A port left with a handshake by someone else: no suffix turns it off.
        termios before;
        ASSERT_EQ(tcgetattr(p.pty.slave, &before), 0);
        before.c_cflag |= CRTSCTS;
        before.c_iflag |= IXON;
        ASSERT_EQ(tcsetattr(p.pty.slave, TCSANOW, &before), 0);

        const ConnectionText c{p.pty.name, "9600", r.suffix};
        p.Open(*LineSettingsFor(c));
        if (!r.opens) {
            EXPECT_EQ(p.term().link.CommState.load(), kOffline);
            EXPECT_EQ(p.term().link.CommHandle.load(), -1);
            EXPECT_EQ(p.term().link.CommErrorText.Peek(),
                      "Serial I/O error: SetCommState failed\r(95)  \"Operation not supported\"");
            continue;
        }
        ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
        EXPECT_EQ(p.term().link.Line.Flow, r.flow);
        termios tio;
        ASSERT_EQ(tcgetattr(p.pty.slave, &tio), 0);
        EXPECT_EQ(tio.c_cflag & kAsked, r.cflag);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), r.iflag);
        if (r.iflag) {
            EXPECT_EQ(tio.c_cc[VSTART], 0x11);
            EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
        }
        // The port-loss watcher's check reads the settings and writes them
        // back: the handshake survives it.
        LineSettings settings;
        ASSERT_TRUE(p.dev.GetLineSettings(p.term().link.CommHandle, settings));
        ASSERT_TRUE(p.dev.Configure(p.term().link.CommHandle, settings));
        ASSERT_EQ(tcgetattr(p.pty.slave, &tio), 0);
        EXPECT_EQ(tio.c_cflag & kAsked, r.cflag);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), r.iflag);
    }
}

// DTR and RTS through the seam: the calls in order, the pulse raising DTR
// again after exactly 100 ms of ticks, nothing called while offline.
TEST(ControlLines, SetAndPulseThroughTheSeam) {
    TestTerminal tt;
    tt.device.hasModemLines = true;
    EXPECT_EQ(SetControlLine(tt.t.link, *tt.t.io.device, ControlLine::Dtr, false), "");
    EXPECT_EQ(tt.device.controlLines, "");  // offline
    OpenPort(tt.t, "ttyUSB0", kLineSettings);
    ASSERT_EQ(tt.t.link.CommState.load(), kOnline);
    EXPECT_TRUE(tt.t.link.Line.Dtr);
    EXPECT_TRUE(tt.t.link.Line.Rts);

    EXPECT_EQ(ApplyLineChoices(tt.t.link, *tt.t.io.device, tt.t.Now(), DtrChoice::Off, RtsChoice::Off), "");
    EXPECT_EQ(tt.device.controlLines, "R0D0");
    EXPECT_FALSE(tt.t.link.Line.Dtr);
    EXPECT_FALSE(tt.t.link.Line.Rts);
    EXPECT_EQ(SetControlLine(tt.t.link, *tt.t.io.device, ControlLine::Rts, true), "");
    EXPECT_TRUE(tt.t.link.Line.Rts);

    tt.device.controlLines.clear();
    EXPECT_EQ(ApplyLineChoices(tt.t.link, *tt.t.io.device, tt.t.Now(), DtrChoice::Pulse, RtsChoice::Keep), "");
    EXPECT_EQ(tt.device.controlLines, "D0");
    for (int i = 0; i < 6; ++i) {  // 90 ms
        tt.ticks.Advance(15);
        Timer1Timer(tt.t);
    }
    tt.ticks.Advance(9);
    Timer1Timer(tt.t);
    EXPECT_EQ(tt.device.controlLines, "D0");
    EXPECT_TRUE(tt.t.link.Line.DtrPulsing);
    tt.ticks.Advance(1);
    Timer1Timer(tt.t);
    EXPECT_EQ(tt.device.controlLines, "D0D1");
    EXPECT_TRUE(tt.t.link.Line.Dtr);
    EXPECT_FALSE(tt.t.link.Line.DtrPulsing);

    // A pulse cut short by a disconnect ends without a call.
    tt.device.controlLines.clear();
    EXPECT_EQ(PulseDtr(tt.t.link, *tt.t.io.device, tt.t.Now()), "");
    ClosePort(tt.t);
    tt.ticks.Advance(200);
    Timer1Timer(tt.t);
    EXPECT_EQ(tt.device.controlLines, "D0");
    EXPECT_FALSE(tt.t.link.Line.DtrPulsing);
}

// A pseudo-terminal has no modem lines: DTR and RTS fail with a message that
// says so, and the port stays open and usable; the lines show as n/a.
TEST(ControlLines, PseudoTerminalRefusesButStaysOpen) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    const std::string none = " on " + p.pty.name + ": the port has no modem lines (a pseudo-terminal has none)";
    EXPECT_EQ(SetControlLine(p.tt.t.link, *p.tt.t.io.device, ControlLine::Dtr, false),
              "DTR could not be lowered" + none);
    EXPECT_EQ(PulseDtr(p.tt.t.link, *p.tt.t.io.device, p.tt.t.Now()), "DTR could not be pulsed" + none);
    EXPECT_EQ(ApplyLineChoices(p.tt.t.link, *p.tt.t.io.device, p.tt.t.Now(), DtrChoice::On, RtsChoice::Off),
              "RTS could not be lowered" + none + "\nDTR could not be raised" + none);
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
    EXPECT_TRUE(p.term().link.Line.Dtr);
    EXPECT_FALSE(p.term().link.Line.DtrPulsing);

    Timer1Timer(p.tt.t);
    EXPECT_FALSE(p.term().link.Line.Modem.Known);
    EXPECT_EQ(ModemLinesText(p.term().link.Line.Modem), "modem lines n/a");
    ShortString s;
    s.Assign("still open");
    ASSERT_TRUE(WritePort(p.tt.t, s));
    EXPECT_EQ(p.pty.Received(), "still open");
}

// The status lines as the tick reads them, and not Known once offline.
TEST(ModemLines, ReadAtTheTickAndShown) {
    TestTerminal tt;
    tt.device.hasModemLines = true;
    tt.device.modem = ModemLines{false, true, false, true, false};
    OpenPort(tt.t, "ttyUSB0", kLineSettings);
    Timer1Timer(tt.t);
    EXPECT_TRUE(tt.t.link.Line.Modem.Known);
    EXPECT_EQ(ModemLinesText(tt.t.link.Line.Modem), "CTS on  DSR off  DCD on  RI off");
    tt.device.modem.Ri = true;
    tt.device.modem.Cts = false;
    Timer1Timer(tt.t);
    EXPECT_EQ(ModemLinesText(tt.t.link.Line.Modem), "CTS off  DSR off  DCD on  RI on");
    ClosePort(tt.t);
    Timer1Timer(tt.t);
    EXPECT_EQ(ModemLinesText(tt.t.link.Line.Modem), "modem lines n/a");
}

}  // namespace
}  // namespace vex::test

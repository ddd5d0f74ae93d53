#include <gtest/gtest.h>
#include <malloc.h>

#include <optional>
#include <string>
#include <vector>

#include "doubles/scripted_asker.h"
#include "serial_pty.h"
#include "session/port/connect.h"

namespace vex::test {
namespace {

const std::string kNoSuchPort = "vexlume-no-such-port";
const std::string kMissing = "Serial I/O error: CreateFile failed\r(2)  \"No such file or directory\"";

// A terminal on a pseudo-terminal, the connect command over a scripted user,
// and a port list of a port that is not there and the pty.
struct ConnectFixture {
    ConnectFixture() : command(p.tt.t, user, [this] { return ports; }) {}

    std::optional<std::string> Saved() { return p.tt.settings.ReadString("CommPort"); }
    int32_t State() { return p.term().link.CommState.load(); }

    PtyTerminal p;
    ScriptedAsker user;
    std::vector<SerialPortEntry> ports{{kNoSuchPort, kNoSuchPort, {}}, {p.pty.name, p.pty.name + "  (test)", {}}};
    ConnectCommand command;
};

TEST(SplitConnectionText, AtTheLastColon) {
    struct Row {
        const char* text;
        std::optional<ConnectionText> split;
    } rows[] = {
        {"COM3:38400", ConnectionText{"COM3", "38400", ""}},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0:9600",
         ConnectionText{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "9600", ""}},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0:9600,7E1",
         ConnectionText{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "9600", "7E1"}},
        {" ttyUSB0 : 9600 ", ConnectionText{" ttyUSB0 ", "9600", ""}},  // the port is kept as typed
        {"ttyUSB0:9600 , 7E1 ,", ConnectionText{"ttyUSB0", "9600", " 7E1 ,"}},
        {"ttyUSB0:", ConnectionText{"ttyUSB0", "38400", ""}},  // an empty rate is the default
        {"ttyUSB0:,8N2", ConnectionText{"ttyUSB0", "38400", "8N2"}},
        {"ttyUSB0:9600,7E1,xonxoff", ConnectionText{"ttyUSB0", "9600", "7E1,xonxoff"}},
        {"ttyUSB0:9600,", ConnectionText{"ttyUSB0", "9600", ""}},
        {":115200", ConnectionText{"", "115200", ""}},
        {"ttyUSB0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) {
        const std::optional<ConnectionText> got = SplitConnectionText(r.text);
        ASSERT_EQ(got.has_value(), r.split.has_value()) << r.text;
        if (got) {
            EXPECT_EQ(got->port, r.split->port) << r.text;
            EXPECT_EQ(got->baud, r.split->baud) << r.text;
            EXPECT_EQ(got->suffix, r.split->suffix) << r.text;
        }
    }
    EXPECT_EQ(ConnectionTextProblem(ConnectionText{"", "115200", ""}), "the port name is empty");
    EXPECT_EQ(ConnectionTextProblem(ConnectionText{"ttyS0", "115200", ""}), "");
}

// Every framing and flow form and the line it asks the device for. No
// suffix gives 8N1 without flow control; one that cannot be parsed gives no
// line (the command has refused it by then, in the user's words).
TEST(LineSettingsFor, EveryFramingAndFlowForm) {
    struct Row {
        const char* baudAndSuffix;
        const char* settings;
    } rows[] = {
        {"9600", "9600 8N1"},
        {"9600,8N1", "9600 8N1"},
        {"9600,7E1", "9600 7E1"},
        {"9600,8o2", "9600 8O2"},
        {"9600,5M1", "9600 5M1"},
        {"9600,6S2", "9600 6S2"},
        {"9600,none", "9600 8N1"},
        {"9600,rtscts", "9600 8N1 rtscts"},
        {"9600,XONXOFF", "9600 8N1 xonxoff"},
        {"9600,7E1,xonxoff", "9600 7E1 xonxoff"},
        {"9600,rtscts,8N2", "9600 8N2 rtscts"},
        // Cannot be parsed: no line.
        {"96OO", "none"},
        {"0,8N1", "none"},
        {"9600,7X1", "none"},
        {"9600,9N1", "none"},
        {"9600,8N3", "none"},
        {"9600,8N1,7E1", "none"},
        {"9600,rtscts,xonxoff", "none"},
        {"9600,8N1,", "9600 8N1"},
        {"9600 , 7E1 , xonxoff ,", "9600 7E1 xonxoff"},
        {"9600,,8N1", "none"},
        {"9600,dtr", "none"},
    };
    for (const Row& r : rows) {
        const std::optional<ConnectionText> c = SplitConnectionText(std::string("ttyUSB0:") + r.baudAndSuffix);
        ASSERT_TRUE(c);
        EXPECT_EQ(LineText(LineSettingsFor(*c)), r.settings) << r.baudAndSuffix;
    }
}

// The line text's one grammar: what it takes, and for what it refuses the
// words the user sees, quoting the part typed and saying what is allowed.
struct GrammarRow {
    const char* name;
    std::string tail;      // after "ttyUSB0:"
    std::string settings;  // what the device is asked for, when taken
    std::string problem;   // else the refusal
};

void PrintTo(const GrammarRow& r, std::ostream* os) { *os << r.name; }

class LineTextGrammar : public ::testing::TestWithParam<GrammarRow> {};

TEST_P(LineTextGrammar, TakesOrRefusesWithTheUsersText) {
    const GrammarRow& r = GetParam();
    const std::optional<ConnectionText> c = SplitConnectionText("ttyUSB0:" + r.tail);
    ASSERT_TRUE(c);
    EXPECT_EQ(ConnectionTextProblem(*c), r.problem);
    if (r.problem.empty()) {
        EXPECT_EQ(LineText(LineSettingsFor(*c)), r.settings);
    }
    EXPECT_EQ(ParseLineSuffix(c->suffix).has_value(), r.problem.empty() || r.problem.starts_with("the baud rate"));
}

const std::string kBaudAdvice = "; give 50 to 12000000 in the digits 0-9, as in :115200";
const std::string kItemAdvice =
    "; after the baud rate give a framing as 8N1 or 7E1 (data bits 5-8, parity N, E, O, M or S, stop bits 1 or 2) "
    "and a flow control (none, rtscts or xonxoff), each at most once";

INSTANTIATE_TEST_SUITE_P(
    Connect, LineTextGrammar,
    ::testing::Values(
        GrammarRow{"TrailingCommaAfterRate", "9600,", "9600 8N1", ""},
        GrammarRow{"TrailingCommaAfterFraming", "9600,8N1,", "9600 8N1", ""},
        GrammarRow{"BlanksAroundCommas", " 9600 , 7e1 ,\tXONXOFF , ", "9600 7E1 xonxoff", ""},
        GrammarRow{"EmptyRateIsDefault", ",rtscts", "38400 8N1 rtscts", ""},
        GrammarRow{"LowestAndLeadingZeros", "0050", "50 8N1", ""},
        GrammarRow{"Highest", "12000000", "12000000 8N1", ""},
        GrammarRow{"Zero", "0", "", "the baud rate \"0\" is out of range" + kBaudAdvice},
        GrammarRow{"BelowLowest", "49,8N1", "", "the baud rate \"49\" is out of range" + kBaudAdvice},
        GrammarRow{"AboveHighest", "12000001", "", "the baud rate \"12000001\" is out of range" + kBaudAdvice},
        GrammarRow{"Huge", "99999999999999999999", "",
                   "the baud rate \"99999999999999999999\" is out of range" + kBaudAdvice},
        GrammarRow{"Word", "fast", "", "the baud rate \"fast\" is not a number" + kBaudAdvice},
        GrammarRow{"BlankInside", "96 00", "", "the baud rate \"96 00\" is not a number" + kBaudAdvice},
        GrammarRow{"FullWidthDigits", "\xEF\xBC\x99\xEF\xBC\x96\xEF\xBC\x90\xEF\xBC\x90", "",
                   "the baud rate \"\\uFF19\\uFF16\\uFF10\\uFF10\" is not a number" + kBaudAdvice},
        GrammarRow{"EmptyItem", "9600,,8N1", "", "two commas with nothing between them in \",8N1\"" + kItemAdvice},
        GrammarRow{"TwoTrailingCommas", "9600,8N1,,", "",
                   "two commas with nothing between them in \"8N1,,\"" + kItemAdvice},
        GrammarRow{"UnknownItem", "9600, 9N1", "", "\"9N1\" is neither a framing nor a flow control" + kItemAdvice},
        GrammarRow{"C1ControlItem", "9600,\xC2\x9B", "",
                   "\"\\u009B\" is neither a framing nor a flow control" + kItemAdvice},
        GrammarRow{"TwoFramings", "9600,8N1,7e1", "", "two framings, \"8N1\" and \"7e1\"" + kItemAdvice},
        GrammarRow{"TwoFlows", "9600,rtscts,8N1,none", "", "two flow controls, \"rtscts\" and \"none\"" + kItemAdvice}),
    [](const ::testing::TestParamInfo<GrammarRow>& row) { return std::string(row.param.name); });

TEST(OfferPorts, PreselectsTheSavedPortAndRate) {
    const std::vector<SerialPortEntry> ports = {
        {"ttyACM0", "ttyACM0", {}},
        {"ttyUSB0", "ttyUSB0  (FTDI_A50285BI)", "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"},
        {"ttyUSB1", "ttyUSB1", {}},
    };
    struct Row {
        const char* saved;
        int port;
        int baud;
        int framing = 0;
        int flow = 0;
    } rows[] = {
        {"", 0, 9},  // first use: the first port, 38400
        {"ttyUSB1:9600,7E1", 2, 6, 4, 0},
        {"ttyUSB1:9600,xonxoff,8n2", 2, 6, 3, 2},
        {"ttyUSB1:9600,rtscts", 2, 6, 0, 1},
        {"ttyUSB1:9600,5S2,rtscts", 2, 6, 0, 1},  // a framing the list lacks: 8N1
        {"ttyUSB1:9600,7E1,junk", 2, 6, 0, 0},    // corrupt: ignored whole
        {"ttyUSB1:", 2, 9},
        {"ttyUSB9:115200", 0, 11},  // the port is gone, the rate stays
        {"ttyUSB1:fast", 2, 9},     // not a number
        {"ttyUSB1:31250", 2, 9},    // a number, but not in the list
        {"ttyUSB1", 2, 9},          // no colon: all of it is the port
        {"ttyusb1:300", 0, 1},      // case counts
        {"ttyUSB1:921600", 2, 14},
        {"ttyUSB1:110", 2, 0},
        {"/dev/ttyUSB1:9600", 2, 6},  // as the command line gives it
        {"/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0:57600", 1, 10},
    };
    for (const Row& r : rows) {
        const PortOffer offer = OfferPorts(r.saved, ports);
        EXPECT_EQ(offer.port, r.port) << r.saved;
        EXPECT_EQ(offer.baud, r.baud) << r.saved;
        EXPECT_EQ(offer.framing, r.framing) << r.saved;
        EXPECT_EQ(offer.flow, r.flow) << r.saved;
        EXPECT_EQ(offer.ports.size(), 3u);
    }
    EXPECT_EQ(kBaudRates.size(), 15u);
    EXPECT_EQ(kBaudRates[kDefaultBaudIndex], "38400");
}

// The dialog's whole round: a choice that opens the port is saved with its
// rate, DISCONNECT closes at once, and the next CONNECT offers the saved
// port at that rate.
TEST(Item1Click, DialogConnectsSavesAndOffersTheTextAgain) {
    ConnectFixture f;
    f.user.answers = {{.port = 1, .baud = 11}};
    f.command.Item1Click();
    ASSERT_EQ(f.State(), kOnline) << f.p.term().link.CommErrorText.Peek();
    EXPECT_EQ(f.p.term().link.Baud(), 115200);
    ASSERT_EQ(f.user.offered.size(), 1u);
    EXPECT_EQ(f.user.offered[0].port, 0);
    EXPECT_EQ(f.user.offered[0].baud, kDefaultBaudIndex);
    EXPECT_EQ(f.Saved(), f.p.pty.name + ":115200");

    f.command.Item1Click();
    EXPECT_EQ(f.State(), kOffline);
    EXPECT_EQ(f.p.term().link.CommHandle.load(), -1);
    EXPECT_EQ(f.user.offered.size(), 1u);  // nothing asked
    EXPECT_TRUE(f.p.term().link.CommErrorText.Empty());
    EXPECT_EQ(f.Saved(), f.p.pty.name + ":115200");

    f.user.answers = {{}};  // OK as preset
    f.command.Item1Click();
    ASSERT_EQ(f.user.offered.size(), 2u);
    EXPECT_EQ(f.user.offered[1].port, 1);
    EXPECT_EQ(f.user.offered[1].baud, 11);
    EXPECT_EQ(f.State(), kOnline);
    EXPECT_EQ(f.p.term().link.Baud(), 115200);
}

// A failed try asks again, with the failure pending: the pump, ticking under
// the question, shows it over the dialog. The failed choice is offered again.
TEST(Item1Click, FailedTryAsksAgainWithTheErrorShown) {
    ConnectFixture f;
    f.user.onAsk = [&f] { Timer2Timer(f.p.tt.t); };
    f.user.answers = {{.port = 0, .baud = 6}, {.port = 1}};
    f.command.Item1Click();
    ASSERT_EQ(f.user.offered.size(), 2u);
    EXPECT_EQ(f.user.offered[1].port, 0);
    EXPECT_EQ(f.user.offered[1].baud, 6);
    EXPECT_EQ(f.p.tt.messages.texts, std::vector<std::string>{kMissing});
    EXPECT_EQ(f.State(), kOnline);
    EXPECT_EQ(f.p.term().link.Baud(), 9600);
    EXPECT_EQ(f.Saved(), f.p.pty.name + ":9600");
}

// Shift held: the typed query, prefilled with the saved text and asked again
// with whatever was confirmed last, until a text opens the port.
TEST(Item1Click, ShiftQueryAsksAgainUntilATextOpens) {
    ConnectFixture f;
    f.ports.clear();  // the query does not need the port list
    f.user.shift = true;
    f.p.tt.settings.WriteString("CommPort", "ttyS0:31250");
    const std::string pty = f.p.pty.name;
    f.user.answers = {{.text = pty},                    // no colon: not tried
                      {.text = pty + ":fast"},          // fails at BuildCommDCB
                      {.text = kNoSuchPort + ":9600"},  // fails at CreateFile
                      {.text = pty + ":57600"}};
    std::vector<std::string> pending;
    f.user.onAsk = [&f, &pending] { pending.push_back(f.p.term().link.CommErrorText.Take()); };
    f.command.Item1Click();

    EXPECT_EQ(f.user.queried, (std::vector<std::string>{"ttyS0:31250", pty, pty + ":fast", kNoSuchPort + ":9600"}));
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0], "");
    EXPECT_EQ(pending[1], "");
    EXPECT_EQ(pending[2], "Serial I/O error: BuildCommDCB failed\r(22)  \"Invalid argument\"");
    EXPECT_EQ(pending[3], kMissing);
    EXPECT_EQ(f.State(), kOnline);
    EXPECT_EQ(f.p.term().link.Baud(), 57600);
    EXPECT_EQ(f.Saved(), pty + ":57600");
    EXPECT_TRUE(f.p.tt.messages.texts.empty());
}

TEST(Item1Click, CancelOrNoPortsChangesNothing) {
    ConnectFixture f;
    f.p.tt.settings.WriteString("CommPort", "ttyUSB0:9600");
    for (bool shift : {false, true}) {
        f.user.shift = shift;
        f.user.answers = {{.ok = false, .text = "x:1", .port = 1, .baud = 1}};
        f.command.Item1Click();
        EXPECT_EQ(f.State(), kOffline);
        EXPECT_EQ(f.Saved(), "ttyUSB0:9600");
    }
    EXPECT_EQ(f.user.queried, std::vector<std::string>{"ttyUSB0:9600"});

    f.ports.clear();
    f.user.shift = false;
    f.command.Item1Click();
    EXPECT_EQ(f.user.offered.size(), 1u);  // only the cancelled one above
    EXPECT_EQ(f.p.tt.messages.texts, std::vector<std::string>{kNoPortsText});
    EXPECT_TRUE(f.p.term().link.CommErrorText.Empty());
    EXPECT_EQ(f.Saved(), "ttyUSB0:9600");
}

// A store that refuses writes still lets this run offer the last port.
TEST(Item1Click, RefusedStoreStillOffersTheLastText) {
    ConnectFixture f;
    f.p.tt.settings.failWrites = true;
    f.user.shift = true;
    f.user.answers = {{.text = f.p.pty.name + ":2400"}};
    f.command.Item1Click();
    ASSERT_EQ(f.State(), kOnline);
    EXPECT_FALSE(f.Saved().has_value());
    f.command.Item1Click();
    f.command.Item1Click();  // cancelled
    EXPECT_EQ(f.user.queried.back(), f.p.pty.name + ":2400");
    // Not silently: the trace says the connection is not remembered.
    EXPECT_EQ(f.p.tt.trace.lines,
              std::vector<std::string>{"NOTE: the connection is not remembered: the settings file cannot be written"});
}

// The command line: PORT[:BAUD], never a question; a failure is left for
// the pump and the terminal stays offline.
TEST(ConnectFromText, PortWithOrWithoutRate) {
    ConnectFixture f;
    const std::string pty = f.p.pty.name;  // "/dev/pts/N"
    const std::string relative = pty.substr(5);
    struct Row {
        std::string text;
        int32_t baud;
        std::string saved;
    } rows[] = {
        {pty + ":115200", 115200, pty + ":115200"},
        {pty, 38400, pty + ":38400"},
        {relative + ":9600", 9600, relative + ":9600"},
        {relative, 38400, relative + ":38400"},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(f.command.ConnectFromText(r.text)) << r.text << f.p.term().link.CommErrorText.Peek();
        EXPECT_EQ(f.State(), kOnline);
        EXPECT_EQ(f.p.term().link.Baud(), r.baud) << r.text;
        EXPECT_EQ(f.Saved(), r.saved);
    }

    EXPECT_FALSE(f.command.ConnectFromText(kNoSuchPort + ":115200"));
    EXPECT_EQ(f.State(), kOffline);
    EXPECT_EQ(f.p.term().link.CommErrorText.Peek(), kMissing);
    EXPECT_FALSE(f.command.ConnectFromText(pty + ":fast"));
    EXPECT_EQ(f.p.term().link.CommErrorText.Peek(),
              "Serial I/O error: BuildCommDCB failed\r(22)  \"Invalid argument\"");
    EXPECT_EQ(f.State(), kOffline);
    EXPECT_TRUE(f.user.queried.empty());
    EXPECT_TRUE(f.user.offered.empty());
    EXPECT_EQ(f.Saved(), relative + ":38400");
}

// Texts that name what is wrong before a device is asked, a rate left
// empty, and a suffix kept in the saved text as typed.
TEST(ConnectFromText, EmptyPartsAndSuffixes) {
    ConnectFixture f;
    const std::string pty = f.p.pty.name;
    const std::string empty = "Serial I/O error: CreateFile failed\r(22)  \"the port name is empty\"";
    struct Row {
        std::string text;
        bool opens;
        std::string pending;  // the failure's text
        int32_t baud;
        LineFlow flow;
        std::string advice = {};  // part of the advice under it
    } rows[] = {
        {":", false, empty, 0, LineFlow::None},
        {":115200", false, empty, 0, LineFlow::None},
        {":115200,7E1", false, empty, 0, LineFlow::None},
        {pty + ":", true, "", 38400, LineFlow::None},
        {pty + ":,xonxoff", true, "", 38400, LineFlow::XonXoff},
        {pty + ":115200,8N2,rtscts", true, "", 115200, LineFlow::RtsCts},
        {pty + ":115200,7X1", false, "Serial I/O error: BuildCommDCB failed\r(22)  \"Invalid argument\"", 0,
         LineFlow::None, "\"7X1\" is neither a framing nor a flow control; after the baud rate give a framing as 8N1"},
        {pty + ":0", false, "Serial I/O error: BuildCommDCB failed\r(22)  \"Invalid argument\"", 0, LineFlow::None,
         "The baud rate \"0\" is out of range; give 50 to 12000000"},
        {pty + ":9600, 8N1 ,", true, "", 9600, LineFlow::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        f.p.tt.settings.WriteString("CommPort", "before");
        EXPECT_EQ(f.command.ConnectFromText(r.text), r.opens) << f.p.term().link.CommErrorText.Peek();
        // The advice quotes the user's words, never a form parsed from them.
        const std::string advice = f.p.term().link.CommErrorText.PeekDetail();
        EXPECT_NE(advice.find(r.advice), std::string::npos) << advice;
        EXPECT_EQ(advice.find("parity="), std::string::npos) << advice;
        EXPECT_EQ(f.p.term().link.CommErrorText.Take(), r.pending);
        if (!r.opens) {
            EXPECT_EQ(f.State(), kOffline);
            EXPECT_EQ(f.p.term().link.CommHandle.load(), -1);  // the port closed again
            EXPECT_EQ(f.Saved(), "before");
            continue;
        }
        EXPECT_EQ(f.State(), kOnline);
        EXPECT_EQ(f.p.term().link.Baud(), r.baud);
        EXPECT_EQ(f.p.term().link.Line.Flow, r.flow);
        EXPECT_EQ(f.Saved(), r.text);
        ClosePort(f.p.tt.t);
    }
}

// The typed query: an empty port name is said, and asked again.
TEST(Item1Click, EmptyPortNameIsSaidAndAskedAgain) {
    ConnectFixture f;
    f.user.shift = true;
    f.user.answers = {{.text = ":115200"}, {.text = f.p.pty.name + ":,xonxoff"}};
    std::vector<std::string> pending;
    f.user.onAsk = [&f, &pending] { pending.push_back(f.p.term().link.CommErrorText.Take()); };
    f.command.Item1Click();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1], "Serial I/O error: CreateFile failed\r(22)  \"the port name is empty\"");
    EXPECT_EQ(f.State(), kOnline);
    EXPECT_EQ(f.p.term().link.Baud(), 38400);
    EXPECT_EQ(f.Saved(), f.p.pty.name + ":,xonxoff");
}

// The dialog's framing and flow go into the text only when not 8N1 and none.
// A network port once connected to stays on offer, preselected while it is
// the saved text, and after a local port was used too.
TEST(ChoosePort, LastNetworkPortIsListedAfterTheSerialPorts) {
    ConnectFixture f;
    f.p.tt.settings.WriteString("CommPort", "rfc2217://lab:2000:9600,8N2");
    f.user.answers = {{}};
    std::string text = "rfc2217://lab:2000:9600,8N2";
    ASSERT_TRUE(f.command.ChoosePort(text));
    ASSERT_EQ(f.user.offered.size(), 1u);
    ASSERT_EQ(f.user.offered[0].ports.size(), 3u);
    EXPECT_EQ(f.user.offered[0].ports[2].label, "rfc2217://lab:2000  (network)");
    EXPECT_EQ(f.user.offered[0].port, 2);
    EXPECT_EQ(text, "rfc2217://lab:2000:9600,8N2");

    // Connected to through the window's opener (a network port is opened
    // off the GUI thread), then a local port: the network port stays listed.
    std::vector<std::string> opened;
    f.command.SetPortActions([&](const std::string& port, const LineSettings&) { return opened.push_back(port), true; },
                             [] {});
    ASSERT_TRUE(f.command.ConnectFromText("tcp://[::1]:7000:115200"));
    ASSERT_TRUE(f.command.ConnectFromText(f.p.pty.name + ":9600"));
    EXPECT_EQ(opened, (std::vector<std::string>{"tcp://[::1]:7000", f.p.pty.name}));
    EXPECT_EQ(f.Saved(), f.p.pty.name + ":9600");
    f.user.answers = {{}};
    text = *f.Saved();
    ASSERT_TRUE(f.command.ChoosePort(text));
    EXPECT_EQ(f.user.offered.back().ports.back().name, "tcp://[::1]:7000");
    EXPECT_EQ(f.user.offered.back().port, 1);
}

TEST(ChoosePort, FramingAndFlowBecomeTheSuffix) {
    ConnectFixture f;
    struct Row {
        int framing, flow;
        std::string suffix;
    } rows[] = {{0, 0, ""}, {4, 0, ",7E1"}, {0, 1, ",rtscts"}, {3, 2, ",8N2,xonxoff"}};
    for (const Row& r : rows) {
        f.user.answers = {{.port = 1, .baud = 6, .framing = r.framing, .flow = r.flow}};
        std::string text;
        ASSERT_TRUE(f.command.ChoosePort(text));
        EXPECT_EQ(text, f.p.pty.name + ":9600" + r.suffix);
    }
}

// A profile chosen in the dialog goes as its own text, which the lists may
// not be able to show (a path they lack); profiles alone, with no port
// listed, still open the dialog.
TEST(ChoosePort, AChosenProfileGoesAsItsText) {
    ConnectFixture f;
    f.command.SetProfileActions(
        [] {
            return std::vector<ProfileEntry>{{"lab", "/dev/serial/by-id/usb-X-if00:115200,7E1"}, {"bench", ""}};
        },
        nullptr);
    f.user.answers = {{.port = 1, .profile = 0}, {.profile = 1}, {.port = 1, .baud = 6}};
    std::string text = "ttyS0:9600";
    ASSERT_TRUE(f.command.ChoosePort(text));
    EXPECT_EQ(text, "/dev/serial/by-id/usb-X-if00:115200,7E1");
    ASSERT_EQ(f.user.offered.size(), 1u);
    EXPECT_EQ(f.user.offered[0].profiles.size(), 2u);
    EXPECT_FALSE(f.command.ChoosePort(text)) << "a profile without a connection";
    ASSERT_TRUE(f.command.ChoosePort(text));
    EXPECT_EQ(text, f.p.pty.name + ":9600");

    f.ports.clear();
    f.user.answers = {{.profile = 0}};
    ASSERT_TRUE(f.command.ChoosePort(text));
    EXPECT_EQ(text, "/dev/serial/by-id/usb-X-if00:115200,7E1");
    EXPECT_TRUE(f.p.tt.messages.texts.empty());
}

// A thousand connects and disconnects over a pseudo-terminal leave the heap
// and the descriptor table as they found them.
TEST(ConnectCommand, ThousandCyclesLeaveMemoryFlat) {
    ConnectFixture f;
    const std::string text = f.p.pty.name + ":115200";
    auto cycle = [&f, &text] {
        f.user.answers = {{.port = 1, .baud = 11}};
        f.command.Item1Click();
        const bool opened = f.State() == kOnline;
        f.command.Item1Click();
        f.command.ConnectFromText(text);
        ClosePort(f.p.tt.t);
        f.user.offered.clear();
        return opened;
    };
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(cycle());  // first use of anything lazy
    const size_t heap = mallinfo2().uordblks;
    const int fds = OpenFdCount();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(cycle()) << i;
    const long grown = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heap);
    EXPECT_LE(grown, 512) << "bytes in use grew over 1000 cycles";
    EXPECT_EQ(OpenFdCount(), fds);
}

}  // namespace
}  // namespace vex::test

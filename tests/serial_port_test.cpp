/*
 * Checks opening, reading, writing and closing the serial port, on a pseudo terminal whose far end
 * the test holds and, for failures made to order, on a fake device. OpenPort runs through named
 * steps, and the one that fails gives its name to CommErrorText and leaves the link offline with
 * handle -1. PollPort moves received bytes into the ring; Timer2Timer then handles and shows them,
 * and reports a waiting error text once. The descriptor counts need every failed or closed port to
 * give back what it opened.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/port_polling.h"
#include "serial/serial_port.h"
#include "serial_pty.h"
#include "temp_tree.h"

namespace vex::test {
namespace {

ShortString Str(std::string_view s) {
    ShortString out;
    out.Assign(s);
    return out;
}

// Expects the failure state: closed, offline, guards clear, one text.
void ExpectFailed(PtyTerminal& p, const std::string& text) {
    // Peek leaves the text waiting, so a test can call this first and still see Timer2Timer show
    // the message afterwards.
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_EQ(p.term().link.CommHandle.load(), -1);
    EXPECT_FALSE(p.term().link.ReadBusy);
    EXPECT_FALSE(p.term().link.WriteBusy);
    EXPECT_EQ(p.term().link.CommErrorText.Peek(), text);
}

TEST(SerialFailureText, TemplateAndTrimming) {
    // Spaces, tabs, line ends and full stops are trimmed from the end of the system's text only:
    // "Odd . . \t " becomes "Odd", while the stops in "e.g." stay. The code is printed unsigned,
    // so the largest 32-bit value must not come out as -1.
    struct Row {
        const char* step;
        uint32_t code;
        const char* system;
        const char* expected;
    } rows[] = {
        {"CreateFile", 2, "No such file or directory",
         "Serial I/O error: CreateFile failed\r(2)  \"No such file or directory\""},
        {"ReadFile", 5, "Access is denied.\r\n", "Serial I/O error: ReadFile failed\r(5)  \"Access is denied\""},
        {"WriteFile", 4294967295u, "Odd . . \t ", "Serial I/O error: WriteFile failed\r(4294967295)  \"Odd\""},
        {"SetCommState", 0, "", "Serial I/O error: SetCommState failed\r(0)  \"\""},
        {"GetCommState", 22, "e.g. inner stops stay",
         "Serial I/O error: GetCommState failed\r(22)  \"e.g. inner stops stay\""},
    };
    for (const Row& r : rows) EXPECT_EQ(SerialFailureText(r.step, r.code, r.system), r.expected) << r.system;
}

TEST(DevicePath, PrefixedAndNeverCut) {
    // A name that starts with a slash is taken as a full path; the others get "/dev/" in front.
    // The empty name therefore becomes the folder "/dev/", which is why opening it later fails
    // with "Is a directory".
    EXPECT_EQ(DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePath("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(DevicePath("serial/by-id/x"), "/dev/serial/by-id/x");
    EXPECT_EQ(DevicePath(""), "/dev/");
    std::string longName(100, 'a');
    EXPECT_EQ(DevicePath(longName), "/dev/" + longName);
    std::string longPath = "/" + std::string(5000, 'b');
    EXPECT_EQ(DevicePath(longPath), longPath);
}

// Stable names under /dev/serial/by-id run past 100 characters: the whole
// path is opened, as far as the system's own limit.
TEST(OpenPort, LongStablePathOpensWhole) {
    PtyTerminal p;
    TempTree tree;
    const std::string link =
        "serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D_" + std::string(40, '7') + "-if00-port0";
    // The long name leads to the pseudo terminal, so bytes sent from the far end prove that the
    // whole path was followed.
    tree.Link(link, p.pty.name);
    const std::string path = tree.Path(link);
    ASSERT_GT(path.size(), 120u);
    OpenPort(p.tt.t, path, kLineSettings);
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(p.term().link.PortName(), path);
    ASSERT_TRUE(p.pty.Send("via the long name"));
    ShortString buf;
    ASSERT_TRUE(ReadPort(p.tt.t, buf));
    EXPECT_EQ(buf.View(), "via the long name");

    // One past the limit is refused before the device sees it; a path of
    // exactly the limit is tried (and found missing).
    std::string deep = tree.Root();
    // Each round adds a slash and at most 200 letters, so no single name passes the 255 bytes a
    // folder entry may have and only the total length counts. The min lands the last round
    // exactly: with PATH_MAX 4096 and 4000 characters so far, it adds 1 + 94 and stops at 4095,
    // the longest path that still leaves room for the closing NUL.
    while (deep.size() < PATH_MAX - 1)
        deep += "/" + std::string(std::min<size_t>(200, PATH_MAX - 2 - deep.size()), 'd');
    ASSERT_EQ(deep.size(), size_t(PATH_MAX - 1));
    // The port is still online from the first open, so this also shows that a failed open ends the
    // earlier connection.
    OpenPort(p.tt.t, deep, kLineSettings);
    ExpectFailed(p, "Serial I/O error: CreateFile failed\r(2)  \"No such file or directory\"");
    OpenPort(p.tt.t, deep + "e", kLineSettings);
    ExpectFailed(p, "Serial I/O error: CreateFile failed\r(36)  \"File name too long\"");
}

// Every kind of bad port name fails at its step with the system's text,
// leaves the port closed and the last connection's values alone, and leaks
// no descriptor.
TEST(OpenPort, BadPortNamesFailCleanly) {
    char file[] = "/tmp/vexlume-serial-XXXXXX";
    int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    // Only the file's name is needed. Closing the descriptor here keeps it out of the count taken
    // below.
    close(fd);
    const std::string enoent = "CreateFile failed\r(2)  \"No such file or directory\"";
    const std::string eisdir = "CreateFile failed\r(21)  \"Is a directory\"";
    const std::string enotty = "CreateFile failed\r(25)  \"Inappropriate ioctl for device\"";
    const std::string einval = "CreateFile failed\r(22)  \"Invalid argument\"";
    const std::string toolong = "CreateFile failed\r(36)  \"File name too long\"";
    // Names without a leading slash resolve from /dev, so ".." plus the file's path becomes
    // "/dev/../tmp/..." and reaches the same plain file, which opens but is no terminal. The run
    // of PATH_MAX slashes would name the root folder, yet is too long once its closing NUL is
    // counted. A C string would end at the embedded NUL and open /dev/pts/0, so that name has to
    // be refused before it is passed on.
    struct Row {
        std::string name;
        std::string text;
    } rows[] = {
        {"vexlume-no-such-port", enoent},
        {"", eisdir},
        {std::string(300, 'x'), toolong},  // one name longer than a folder entry can be
        {"/tmp", eisdir},
        {file, enotty},
        {std::string("..") + file, enotty},
        {"../../../../tmp/../dev/null", enotty},
        {"/dev/null", enotty},
        {std::string(PATH_MAX, '/'), toolong},
        // Control characters: a slip or a hostile text, refused whole.
        {std::string("/dev/pts/0") + '\0' + "x", einval},
        {"ttyUSB0\r", einval},
        {"tty\nUSB0", einval},
        {"\x1b[2JttyS0", einval},
        {"ttyS0\x7f", einval},
    };
    PtyTerminal p;
    // Records a connection's name and rate without opening anything, which gives the failed opens
    // below known values to leave alone.
    p.term().link.Opened(SerialDevice::kInvalidHandle, "earlier", 9600, LineFlow::None, p.term().Now());
    p.term().link.LastRxTick = 7;
    const int before = OpenFdCount();
    for (const Row& r : rows) {
        OpenPort(p.tt.t, r.name, kLineSettings);
        ExpectFailed(p, "Serial I/O error: " + r.text);
        // Compared after each name and not once at the end, so a leak is pinned to the row that
        // caused it.
        EXPECT_EQ(OpenFdCount(), before) << r.name;
    }
    EXPECT_EQ(p.term().link.PortName(), "earlier");
    EXPECT_EQ(p.term().link.Baud(), 9600);
    EXPECT_EQ(p.term().link.LastRxTick, 7u);
    unlink(file);
}

TEST(OpenPort, OpensRawAndSetsTheConnection) {
    PtyTerminal p;
    // The clock is moved before opening so that the three times below can only come from this
    // open.
    p.tt.ticks.Set(5000);
    p.Open(Line(115200));
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
    EXPECT_EQ(p.term().link.PortName(), p.pty.name);
    EXPECT_EQ(p.term().link.Baud(), 115200);
    EXPECT_EQ(p.term().link.LastRxTick, 5000u);
    EXPECT_EQ(p.term().link.LastTxTick, 5000u);
    EXPECT_EQ(p.term().escFilter.LastEscTick(), 5000u);

    // These settings belong to the terminal and not to one descriptor, so the test's own
    // descriptor on the same side shows what OpenPort set.
    termios tio;
    ASSERT_EQ(tcgetattr(p.pty.slave, &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    // The mask also holds bits that must be clear: parity, a second stop bit and hardware flow
    // control. CREAD turns the receiver on, and CLOCAL keeps the modem lines from mattering.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL), unsigned(CS8 | CREAD | CLOCAL));
    EXPECT_EQ(cfgetospeed(&tio), B115200);

    // Bytes pass unchanged both ways: no CR/LF translation, no echo.
    ASSERT_TRUE(p.pty.Send("a\rb\n\x03\x11"));
    ShortString buf;
    ASSERT_TRUE(ReadPort(p.tt.t, buf));
    // Bytes 0x03 and 0x11 are the interrupt and XON characters. With ISIG or IXON left on, the
    // terminal would act on them and they would be missing here.
    EXPECT_EQ(buf.View(), "a\rb\n\x03\x11");
    ASSERT_TRUE(WritePort(p.tt.t, Str("x\ny\r")));
    EXPECT_EQ(p.pty.Received(), "x\ny\r");
}

TEST(OpenPort, TheFramingGivenReachesTheLine) {
    PtyTerminal p;
    p.Open(Line(2400, 8, 'n', 2));
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(p.term().link.Baud(), 2400);
    // Read back through the port's own handle, so the two stop bits are the terminal's answer and
    // not a copy kept in the link.
    LineSettings settings;
    ASSERT_TRUE(p.dev.GetLineSettings(p.term().link.CommHandle, settings));
    EXPECT_EQ(settings.BaudRate, 2400u);
    EXPECT_EQ(settings.StopBits, 2);
}

TEST(OpenPort, EveryDialogRateAndOthersTheDriverTakes) {
    // Linux termios has no speed constant for 14400, 31250 or 250000, so those rates come back
    // exact only if they are set as plain numbers.
    const uint32_t rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 230400, 460800,
                              921600,
                              // not in the dialog, typed by hand
                              31250, 250000, 1000000};
    PtyTerminal p;
    for (uint32_t rate : rates) {
        // The port isn't closed between rates; each open relies on OpenPort letting go of the
        // earlier handle first, or it would find the port busy.
        OpenPort(p.tt.t, p.pty.name, Line(rate));
        ASSERT_EQ(p.term().link.CommState.load(), kOnline) << rate << " " << p.term().link.CommErrorText.Peek();
        EXPECT_EQ(p.term().link.Baud(), static_cast<int32_t>(rate));
        LineSettings settings;
        ASSERT_TRUE(p.dev.GetLineSettings(p.term().link.CommHandle, settings));
        EXPECT_EQ(settings.BaudRate, rate);
    }
}

TEST(OpenPort, ReopeningClosesThePreviousHandle) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    const int open = OpenFdCount();
    // Our own earlier handle must not count as "in use elsewhere".
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(OpenFdCount(), open);
    ClosePort(p.tt.t);
    // An open port may hold more than one descriptor, so the drop is measured in kFdsPerPort and
    // not as 1.
    EXPECT_EQ(OpenFdCount(), open - kFdsPerPort);
    ClosePort(p.tt.t);  // already closed: nothing happens
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_TRUE(p.term().link.CommErrorText.Empty());
}

TEST(OpenPort, BadSettingsFailAtBuildCommDCBAndClose) {
    PtyTerminal p;
    const int before = OpenFdCount();
    // Each breaks one rule: the rate (zero hangs up, past a signed count),
    // the data bits, the parity, the stop bits.
    for (const LineSettings& line : {Line(0), Line(0x80000000u), Line(9600, 4), Line(9600, 9), Line(9600, 8, 'x'),
                                     Line(9600, 8, '\0'), Line(9600, 8, 'n', 0), Line(9600, 8, 'n', 3)}) {
        // The values sit just outside what a line can have: 4 and 9 around the 5 to 8 data bits, 0
        // and 3 around the 1 or 2 stop bits. 0x80000000 is 2147483648, one more than an int32_t
        // holds.
        p.Open(line);
        ExpectFailed(p, "Serial I/O error: BuildCommDCB failed\r(22)  \"Invalid argument\"");
        EXPECT_EQ(OpenFdCount(), before) << LineText(line);
    }
    // Closed for real: the lock is gone, so the port opens again.
    p.Open();
    EXPECT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
}

TEST(OpenPort, PortInUseElsewhereFailsAtCreateFile) {
    const std::string busy = "Serial I/O error: CreateFile failed\r(16)  \"Device or resource busy\"";
    PtyTerminal a;
    a.Open();
    ASSERT_EQ(a.term().link.CommState.load(), kOnline);

    // A second copy of the program.
    PtyTerminal b;
    // An flock belongs to the open file and not to the process, so a second open in this same
    // process is refused just as another program's would be.
    OpenPort(b.tt.t, a.pty.name, kLineSettings);
    ExpectFailed(b, busy);

    ClosePort(a.tt.t);
    OpenPort(b.tt.t, a.pty.name, kLineSettings);
    EXPECT_EQ(b.term().link.CommState.load(), kOnline) << b.term().link.CommErrorText.Peek();
    ClosePort(b.tt.t);

    // Another serial tool holding the port's lock, or its exclusive mode.
    int other = open(a.pty.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    {
        HoldingProcess tool{other};
        OpenPort(b.tt.t, a.pty.name, kLineSettings);
        ExpectFailed(b, busy);
        // The lock goes before exclusive mode is set, so the second refusal can only come from
        // TIOCEXCL.
        flock(other, LOCK_UN);
        ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
        OpenPort(b.tt.t, a.pty.name, kLineSettings);
        ExpectFailed(b, busy);
        // Exclusive mode stays with the terminal while anyone has it open, so closing this
        // descriptor alone wouldn't end it and the last open below would still be refused.
        ioctl(other, TIOCNXCL);
    }
    close(other);
    OpenPort(b.tt.t, a.pty.name, kLineSettings);
    EXPECT_EQ(b.term().link.CommState.load(), kOnline) << b.term().link.CommErrorText.Peek();
}

TEST(ReadPort, ReadsWhatWaitsInChunksOf255) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    ShortString buf;
    p.tt.ticks.Set(2000);
    EXPECT_FALSE(ReadPort(p.tt.t, buf));  // nothing waiting
    // An empty read leaves the time at 1000, the clock's value when the port was opened, though
    // the clock now says 2000.
    EXPECT_EQ(p.term().link.LastRxTick, 1000u);

    std::string data;
    // 7 shares no factor with 256, so the bytes run through all 256 values before repeating. NUL
    // and the control characters are among them, and a lost or doubled byte shifts the pattern.
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    ASSERT_TRUE(p.pty.Send(data));
    std::string got;
    // A ShortString takes at most 255 bytes, so 1000 bytes need three full reads and one of 1000 -
    // 765 = 235.
    for (int expected : {255, 255, 255, 235}) {
        // Moving the clock before each read gives every chunk its own time to be checked against.
        p.tt.ticks.Advance(15);
        ASSERT_TRUE(ReadPort(p.tt.t, buf));
        EXPECT_EQ(buf.len, expected);
        EXPECT_EQ(p.term().link.LastRxTick, p.tt.ticks.Now());
        got.append(buf.View());
    }
    const uint32_t last = p.term().link.LastRxTick;
    p.tt.ticks.Advance(15);
    EXPECT_FALSE(ReadPort(p.tt.t, buf));
    EXPECT_EQ(p.term().link.LastRxTick, last);
    EXPECT_EQ(got, data);
    EXPECT_FALSE(p.term().link.ReadBusy);
    EXPECT_EQ(p.term().link.CommState.load(), kOnline);
}

TEST(ReadPort, DoesNothingWhileVerifyingOrBusy) {
    PtyTerminal p;
    p.Open();
    ASSERT_TRUE(p.pty.Send("abc"));
    ShortString buf;
    // The handle stays open and the bytes keep waiting in the terminal: a refused read takes
    // nothing, so the last read still gets all of "abc".
    p.term().link.CommState = kVerifying;
    EXPECT_FALSE(ReadPort(p.tt.t, buf));
    p.term().link.CommState = kOnline;
    p.term().link.ReadBusy = true;
    EXPECT_FALSE(ReadPort(p.tt.t, buf));
    p.term().link.ReadBusy = false;
    ASSERT_TRUE(ReadPort(p.tt.t, buf));
    EXPECT_EQ(buf.View(), "abc");
}

TEST(WritePort, WritesOnlyWhileOnline) {
    PtyTerminal p;
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    p.tt.ticks.Set(3000);
    // An empty write succeeds and still moves LastTxTick, though no byte reaches the line.
    EXPECT_TRUE(WritePort(p.tt.t, Str("")));
    EXPECT_EQ(p.term().link.LastTxTick, 3000u);
    std::string all(255, 'z');
    p.tt.ticks.Set(3100);
    EXPECT_TRUE(WritePort(p.tt.t, Str(all)));
    EXPECT_EQ(p.term().link.LastTxTick, 3100u);
    EXPECT_EQ(p.pty.Received(), all);

    // A write outside kOnline is turned down, which is not a failure: it returns false, leaves the
    // time of the last write alone and sets no error text.
    for (int32_t state : {kVerifying, kOffline}) {
        p.term().link.CommState = state;
        p.tt.ticks.Advance(50);
        EXPECT_FALSE(WritePort(p.tt.t, Str("no")));
        EXPECT_EQ(p.term().link.LastTxTick, 3100u);
        EXPECT_TRUE(p.term().link.CommErrorText.Empty());
    }
    EXPECT_EQ(p.pty.Received(), "");
    EXPECT_NE(p.term().link.CommHandle.load(), -1);  // only a failure closes
}

TEST(WritePort, EnqIsAnsweredOnTheLine) {
    PtyTerminal p;
    p.Open();
    // The literal is split because "\x05B" would be read as the single byte 0x5B. ENQ (0x05) is
    // answered with ACK (0x06) and isn't shown, so the screen has "AB".
    ASSERT_TRUE(
        p.pty.Send("A\x05"
                   "B"));
    PollPort(p.tt.t);
    Timer2Timer(p.tt.t);
    EXPECT_EQ(p.pty.Received(), "\x06");
    EXPECT_EQ(p.tt.Text(1), "AB");
}

// The other end goes away (an adapter pulled, a pty master closed): the next
// poll fails once, the port closes, and what was received is still shown.
TEST(ReadPort, HangUpFailsOnceAndKeepsTheRing) {
    PtyTerminal p;
    p.Open(Line(57600));
    ASSERT_TRUE(p.pty.Send("hello"));
    PollPort(p.tt.t);
    // The five bytes must be in the ring and not yet shown when the far end goes, or the last
    // check would prove nothing.
    ASSERT_EQ(p.term().rx.Fill(), 5u);
    const int open = OpenFdCount();

    p.pty.CloseMaster();
    // The first poll fails and takes the link offline; the other four must find nothing to do and
    // add no second error.
    for (int tick = 0; tick < 5; ++tick) PollPort(p.tt.t);
    ExpectFailed(p, "Serial I/O error: ClearCommError failed\r(5)  \"Input/output error\"");
    EXPECT_EQ(OpenFdCount(), open - 1 - kFdsPerPort);  // the master and our port
    EXPECT_EQ(p.term().link.PortName(), p.pty.name);
    EXPECT_EQ(p.term().link.Baud(), 57600);

    // A late write is turned down because the link is offline, so it doesn't replace the text that
    // waits to be shown.
    EXPECT_FALSE(WritePort(p.tt.t, Str("late")));
    for (int tick = 0; tick < 4; ++tick) {
        PollPort(p.tt.t);
        Timer2Timer(p.tt.t);
    }
    // Four rounds of the timer give one message, so showing the text also uses it up.
    ASSERT_EQ(p.tt.messages.texts.size(), 1u);
    EXPECT_EQ(p.tt.messages.texts[0], "Serial I/O error: ClearCommError failed\r(5)  \"Input/output error\"");
    EXPECT_EQ(p.tt.Text(1), "hello");
}

// A query of what waits or a read that fails, short of a hang-up, closes
// the port the same way, the text naming the step; nothing counts as read.
TEST(ReadPort, FailedQueryOrReadClosesThePort) {
    struct Row {
        const char* name;
        bool failQueued;
        bool failReads;
        const char* text;
    } rows[] = {
        {"Query", true, false, "Serial I/O error: ClearCommError failed\r(5)  \"fake failure\""},
        {"Read", false, true, "Serial I/O error: ReadFile failed\r(5)  \"fake failure\""},
    };
    for (const Row& r : rows) {
        TestTerminal tt;
        OpenPort(tt.t, "ttyS0", kLineSettings);
        ASSERT_EQ(tt.t.link.CommState.load(), kOnline);
        // Something has to be waiting, or ReadPort would return before the read that is meant to
        // fail.
        tt.device.inbox = "data";
        tt.device.failQueued = r.failQueued;
        tt.device.failReads = r.failReads;
        ShortString buf;
        EXPECT_FALSE(ReadPort(tt.t, buf)) << r.name;
        EXPECT_EQ(tt.t.link.CommState.load(), kOffline) << r.name;
        EXPECT_EQ(tt.device.closes, 1) << r.name;
        EXPECT_EQ(tt.t.link.RxReads, 0u) << r.name;
        EXPECT_EQ(tt.t.link.CommErrorText.Peek(), r.text) << r.name;
    }
}

TEST(OpenPort, OnlyTheNewestFailureIsShown) {
    // The second failure replaces the first one's text before the timer runs, and the second timer
    // call finds nothing left to show.
    PtyTerminal p;
    OpenPort(p.tt.t, "vexlume-no-such-port", kLineSettings);
    OpenPort(p.tt.t, "/tmp", kLineSettings);
    Timer2Timer(p.tt.t);
    Timer2Timer(p.tt.t);
    ASSERT_EQ(p.tt.messages.texts.size(), 1u);
    EXPECT_EQ(p.tt.messages.texts[0], "Serial I/O error: CreateFile failed\r(21)  \"Is a directory\"");
}

// A platform call that throws ends like a failure, with the exception text
// naming the step reached.
TEST(SerialPort, ExceptionsCloseThePort) {
    struct Step {
        const char* call;
        const char* step;
    };
    // Pairs each device call with the step name expected in the text, in the order OpenPort
    // reaches them.
    for (const auto [call, step] :
         {Step{"Open", "CreateFile"}, Step{"CheckOpen", "SetupComm"}, Step{"GetLineSettings", "GetCommState"},
          Step{"Configure", "SetCommState"}, Step{"SetNonBlocking", "SetCommTimeouts"}}) {
        TestTerminal tt;
        tt.device.throwIn = call;
        OpenPort(tt.t, "ttyS0", kLineSettings);
        EXPECT_EQ(tt.t.link.CommState.load(), kOffline);
        EXPECT_EQ(tt.t.link.CommHandle.load(), -1);
        EXPECT_EQ(tt.t.link.CommErrorText.Peek(), std::string("Serial I/O error: ") + step + " exception");
        // When Open itself throws there is no handle to close yet; from the next step on, the
        // handle must be closed exactly once.
        EXPECT_EQ(tt.device.closes, std::string(step) == "CreateFile" ? 0 : 1) << step;
    }
    for (const auto [call, step] :
         {Step{"QueuedBytes", "ClearCommError"}, Step{"Read", "ReadFile"}, Step{"Write", "WriteFile"}}) {
        TestTerminal tt;
        OpenPort(tt.t, "ttyS0", kLineSettings);
        ASSERT_EQ(tt.t.link.CommState.load(), kOnline);
        tt.device.inbox = "data";
        // Set only after the open has succeeded, so the exception comes from the read or write
        // under test.
        tt.device.throwIn = call;
        ShortString buf;
        // Only the WriteFile step is reached through WritePort. The query and the read are both
        // made by ReadPort, in that order, and both functions must return false.
        EXPECT_FALSE(std::string(step) == "WriteFile" ? WritePort(tt.t, Str("x")) : ReadPort(tt.t, buf));
        EXPECT_EQ(tt.t.link.CommState.load(), kOffline);
        EXPECT_EQ(tt.device.closes, 1) << step;
        EXPECT_FALSE(tt.t.link.ReadBusy);
        EXPECT_FALSE(tt.t.link.WriteBusy);
        EXPECT_EQ(tt.t.link.CommErrorText.Peek(), std::string("Serial I/O error: ") + step + " exception");
    }
}

}  // namespace
}  // namespace vex::test

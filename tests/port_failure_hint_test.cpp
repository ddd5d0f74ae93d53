// The advice under a port's failure message: the fixed text stays as it is,
// the advice names the port and what to try, a busy port names its holder,
// and no path can put control characters or a screenful into the box.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/port_holder.h"
#include "platform/uucp_lock.h"
#include "serial/port_failure_hint.h"
#include "serial/serial_port.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/vexlume-hint-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A failed open on the fake device with a given error code: the fixed text
// carries the code, the advice the cause.
struct FakeCase {
    const char* name;
    int code;
    const char* fixed;
    const char* advice;  // a part the advice must hold, beside the path
};

void PrintTo(const FakeCase& c, std::ostream* os) { *os << c.name; }

class FakeFailure : public ::testing::TestWithParam<FakeCase> {};

TEST_P(FakeFailure, FixedTextStaysAndAdviceNamesPathAndCause) {
    const FakeCase& c = GetParam();
    TestTerminal tt;
    tt.device.failCreates = true;
    tt.device.lastError = c.code;
    OpenPort(tt.t, "ttyUSB0", LineSettings{});
    EXPECT_EQ(tt.t.link.CommErrorText.Peek(), c.fixed);
    const std::string advice = tt.t.link.CommErrorText.PeekDetail();
    EXPECT_TRUE(Contains(advice, "/dev/ttyUSB0")) << advice;
    EXPECT_TRUE(Contains(advice, c.advice)) << advice;

    // The pump shows both, the advice in its own place.
    Timer2Timer(tt.t);
    ASSERT_EQ(tt.messages.texts.size(), 1u);
    EXPECT_EQ(tt.messages.texts[0], c.fixed);
    EXPECT_EQ(tt.messages.details[0], advice);
}

INSTANTIATE_TEST_SUITE_P(
    OpenPort, FakeFailure,
    ::testing::Values(
        FakeCase{"PermissionDenied", EACCES, "Serial I/O error: CreateFile failed\r(13)  \"fake failure\"",
                 "sudo usermod -aG dialout $USER"},
        FakeCase{"NoSuchDevice", ENOENT, "Serial I/O error: CreateFile failed\r(2)  \"fake failure\"",
                 "ls /dev/serial/by-id"},
        FakeCase{"NoDevice", ENODEV, "Serial I/O error: CreateFile failed\r(19)  \"fake failure\"", "Check the cable"},
        FakeCase{"BusyWithoutHolder", EBUSY, "Serial I/O error: CreateFile failed\r(16)  \"fake failure\"",
                 "is in use by another program. Close it"}),
    [](const ::testing::TestParamInfo<FakeCase>& row) { return std::string(row.param.name); });

// The real device: a line no port can have, one the driver cannot do, a
// missing device, a line that hangs up. (A mistyped connection text is
// refused before any of this, in the user's words, by the connect command.)
TEST(OpenPort, RealFailuresCarryAdvice) {
    PtyTerminal p;
    p.Open(Line(0));
    EXPECT_EQ(p.term().link.CommErrorText.Peek(), "Serial I/O error: BuildCommDCB failed\r(22)  \"Invalid argument\"");
    const std::string baud = p.term().link.CommErrorText.PeekDetail();
    EXPECT_TRUE(Contains(baud, "\"0\"") && Contains(baud, "is out of range") && Contains(baud, p.pty.name)) << baud;

    p.Open(Line(9600, 9));
    const std::string framing9 = p.term().link.CommErrorText.PeekDetail();
    EXPECT_TRUE(Contains(framing9, "are not understood") && Contains(framing9, ":9600,8N1")) << framing9;
    p.Open(Line(9600, 7, 'e'));
    EXPECT_EQ(p.term().link.CommErrorText.Peek(),
              "Serial I/O error: SetCommState failed\r(95)  \"Operation not supported\"");
    const std::string framing = p.term().link.CommErrorText.PeekDetail();
    EXPECT_TRUE(Contains(framing, "cannot do this framing or flow control")) << framing;

    OpenPort(p.tt.t, "/dev/ttyVEXLUME-none", kLineSettings);
    EXPECT_EQ(p.term().link.CommErrorText.Peek(),
              "Serial I/O error: CreateFile failed\r(2)  \"No such file or directory\"");
    EXPECT_TRUE(Contains(p.term().link.CommErrorText.PeekDetail(), "There is no device at /dev/ttyVEXLUME-none"));

    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    p.pty.CloseMaster();
    ShortString buf;
    for (int i = 0; i < 50 && p.term().link.CommState.load() == kOnline; ++i) ReadPort(p.tt.t, buf);
    EXPECT_EQ(p.term().link.CommErrorText.Peek(),
              "Serial I/O error: ClearCommError failed\r(5)  \"Input/output error\"");
    const std::string lost = p.term().link.CommErrorText.PeekDetail();
    EXPECT_TRUE(Contains(lost, "The line to " + p.pty.name + " was lost")) << lost;
}

// A second process that holds the port's lock file, as another serial tool
// would: a child that only waits, named in a lock this process writes for
// it (the child does nothing but pause, which is safe after a fork in a
// threaded test); killed, reaped and its lock removed when the test ends.
class LockHolder {
public:
    LockHolder(const std::string& lockDir, const std::string& device) {
        pid_ = fork();
        if (pid_ == 0) {
            for (;;) pause();
        }
        taken_ = pid_ > 0 && lock_.Take(lockDir, device, pid_) == UucpLock::Result::Taken;
    }
    ~LockHolder() {
        lock_.Release();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool taken() const { return taken_; }

private:
    pid_t pid_ = -1;
    bool taken_ = false;
    UucpLock lock_;
};

TEST(OpenPort, BusyPortNamesTheHolderFromItsLockFile) {
    TempDir dir;
    PtyTerminal p(dir.path);
    LockHolder holder(dir.path, p.pty.name);
    ASSERT_TRUE(holder.taken());
    p.Open();
    EXPECT_EQ(p.term().link.CommErrorText.Peek(),
              "Serial I/O error: CreateFile failed\r(16)  \"Device or resource busy\"");
    // The child is a fork of this test binary: its command is ours.
    const std::string command = ProcessCommand(getpid());
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(p.term().link.CommErrorText.PeekDetail(), p.pty.name + " is in use by another program, pid " +
                                                            std::to_string(holder.pid()) + " (" + command +
                                                            "). Close it, then connect again.");
}

TEST(OpenPort, BusyPortNamesTheFlockHolderFromProc) {
    PtyTerminal a("");
    a.Open();
    ASSERT_EQ(a.term().link.CommState.load(), kOnline);
    PtyTerminal b("");
    OpenPort(b.tt.t, a.pty.name, kLineSettings);
    EXPECT_TRUE(Contains(b.term().link.CommErrorText.PeekDetail(), "pid " + std::to_string(getpid()) + " ("))
        << b.term().link.CommErrorText.PeekDetail();
}

// A lock naming a pid whose command cannot be read gives the pid alone;
// one naming nothing gives no holder.
TEST(PortHolder, PidAloneWhenItsCommandCannotBeRead) {
    TempDir dir;
    const std::string device = "/dev/ttyVEXLUME9";
    std::ofstream(dir.path + "/" + UucpLockName(device)) << "    999999\n";
    EXPECT_EQ(LockFilePid(dir.path, device), 999999);
    EXPECT_EQ(ProcessCommand(999999), "");
    EXPECT_EQ(DescribePortHolder(dir.path, device), "pid 999999");
    std::ofstream(dir.path + "/" + UucpLockName(device)) << "garbage\n";
    EXPECT_EQ(DescribePortHolder(dir.path, device), "");
    EXPECT_EQ(DescribePortHolder("", device), "");
}

// A tool given a link locks under the link's name: the holder is found there
// too, not only under the real device's name.
TEST(PortHolder, FoundUnderTheNameOfALinkTheUserGave) {
    TempDir dir;
    const std::string locks = dir.path + "/locks";
    ASSERT_EQ(mkdir(locks.c_str(), 0700), 0);
    const std::string device = dir.path + "/port";
    std::ofstream(device) << "";
    ASSERT_EQ(symlink(device.c_str(), (dir.path + "/myboard").c_str()), 0);
    std::ofstream(locks + "/LCK..myboard") << "    999998\n";
    EXPECT_EQ(LockFilePid(locks, dir.path + "/myboard"), 999998);
    EXPECT_EQ(DescribePortHolder(locks, dir.path + "/myboard"), "pid 999998");
}

TEST(PortHolder, FlockLineOfTheDeviceOnly) {
    TempDir dir;
    const std::string device = dir.path + "/port";
    std::ofstream(device) << "";
    struct stat st;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    char where[64];
    std::snprintf(where, sizeof where, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const std::string locks = dir.path + "/locks";
    std::ofstream(locks) << "1: POSIX  ADVISORY  WRITE 11 " << where << " 0 EOF\n"
                         << "2: FLOCK  ADVISORY  WRITE 22 00:01:1 0 EOF\n"
                         << "3: FLOCK  ADVISORY  WRITE 33 " << where << " 0 EOF\n"
                         << "3: -> FLOCK  ADVISORY  WRITE 44 " << where << " 0 EOF\n";
    EXPECT_EQ(FlockHolderPid(device, locks), 33);
    EXPECT_EQ(FlockHolderPid(dir.path + "/missing", locks), std::nullopt);
}

TEST(VisiblePath, ControlsEscapedAndLongPathsShortenedInTheMiddle) {
    EXPECT_EQ(VisiblePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(VisiblePath(std::string("/dev/tty\x1b[2J\n\x7f\x9b\\x", 17)), "/dev/tty\\x1B[2J\\x0A\\x7F\\x9B\\\\x");
    // Only printable ASCII is itself: a full-width digit, a C1 control in
    // UTF-8 and a byte that starts no character are each one escape, so the
    // text stays valid UTF-8 and a look-alike digit shows.
    EXPECT_EQ(VisiblePath("/dev/ttyUSB\xEF\xBC\x90"), "/dev/ttyUSB\\uFF10");
    EXPECT_EQ(VisiblePath("/dev/tty\xC2\x9B"
                          "2J"),
              "/dev/tty\\u009B2J");
    EXPECT_EQ(VisiblePath("/dev/\xF0\x9F\x98\x80\xC3(\xE2\x82"), "/dev/\\U0001F600\\xC3(\\xE2\\x82");
    EXPECT_EQ(VisiblePath("/dev/\xC0\xAF\xED\xA0\x80"), "/dev/\\xC0\\xAF\\xED\\xA0\\x80");  // overlong, surrogate
    const std::string huge = "/dev/" + std::string(4000, 'a') + "\x07" + "ttyUSB0";
    const std::string shown = VisiblePath(huge, 96);
    EXPECT_LE(shown.size(), 96u);
    EXPECT_EQ(shown.substr(0, 5), "/dev/");
    EXPECT_EQ(shown.substr(shown.size() - 11), "\\x07ttyUSB0");
    EXPECT_TRUE(Contains(shown, "..."));
    // An escape at the cut is left out whole, never halved.
    const std::string controls(200, '\x01');
    const std::string cut = VisiblePath(controls, 50);
    EXPECT_EQ((cut.size() - 3) % 4, 0u) << cut;
    EXPECT_EQ(cut.find("\\x01...\\x01") != std::string::npos, true) << cut;
}

// Through OpenPort: a hostile name reaches the advice only as escapes.
TEST(OpenPort, HostilePortNameIsShownSafely) {
    TestTerminal tt;
    OpenPort(tt.t, std::string("/dev/tty\x1b]0;owned\x07") + std::string(4000, 'x'), LineSettings{});
    const std::string advice = tt.t.link.CommErrorText.PeekDetail();
    for (char c : advice) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << advice;
    EXPECT_LT(advice.size(), 300u);
    EXPECT_TRUE(Contains(advice, "\\x1B]0;owned\\x07")) << advice;

    // A C1 control in UTF-8 is refused like a C0 one, and shown escaped.
    OpenPort(tt.t,
             "/dev/tty\xC2\x9B"
             "2J",
             LineSettings{});
    EXPECT_EQ(tt.t.link.CommErrorText.Peek(), "Serial I/O error: CreateFile failed\r(22)  \"fake failure\"");
    EXPECT_TRUE(Contains(tt.t.link.CommErrorText.PeekDetail(), "/dev/tty\\u009B2J holds control characters"))
        << tt.t.link.CommErrorText.PeekDetail();
}

}  // namespace
}  // namespace vex::test

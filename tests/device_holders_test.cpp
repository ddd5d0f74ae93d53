// Who has a device open, by its device number: a reader counts, the far end
// of the device's own pseudo-terminal pair (and what it runs) does not, the
// dead do not; and a port such a holder has is refused with its pid and
// command line, before our open touches the device and just after it.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "param_name.h"
#include "platform/device_holders_watch.h"
#include "platform/device_holders.h"
#include "platform/port_holder.h"
#include "serial_pty.h"
#include "session/port/port_watch.h"
#include "temp_tree.h"

namespace vex::test {
namespace {

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_rdev;
}

TEST(DeviceHolders, ReadersCountTheLinesFarEndDoesNot) {
    Pty line, other;
    const dev_t device = DeviceOf(line.name);

    HoldingProcess reader{line.slave};
    HoldingProcess farEnd{line.master, line.slave};
    // The master of another pair makes no far end of this one.
    HoldingProcess mixed{other.master, line.slave};
    EXPECT_EQ(DeviceHolders(device, getpid()), (std::vector<pid_t>{reader.Pid(), mixed.Pid()}));

    EXPECT_TRUE(HasDeviceOpen(reader.Pid(), device));
    EXPECT_TRUE(HasDeviceOpen(farEnd.Pid(), device));
    EXPECT_TRUE(HasDeviceOpen(getpid(), device));
    EXPECT_FALSE(HasDeviceOpen(reader.Pid(), device + 1));
    EXPECT_FALSE(HasDeviceOpen(0, device));
    EXPECT_TRUE(HoldsDevice(reader.Pid(), device));
    EXPECT_FALSE(HoldsDevice(farEnd.Pid(), device));
    EXPECT_TRUE(HoldsDevice(mixed.Pid(), device));

    reader.Kill();
    mixed.Kill();
    EXPECT_TRUE(DeviceHolders(device, getpid()).empty());
    EXPECT_FALSE(HasDeviceOpen(reader.Pid(), device));
}

// socat runs a program behind the line with the slave inherited, and that
// program may start others: all of them are the line's far end.
TEST(DeviceHolders, WhatTheFarEndRunsIsTheLine) {
    Pty line;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t farEnd = fork();
    if (farEnd == 0) {
        setpgid(0, 0);
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != line.master && fd != line.slave && fd != ready[1]) close(fd);
        // The far end's child and grandchild hold only the slave.
        if (fork() == 0) {
            close(line.master);
            if (fork() == 0) {
                const pid_t me = getpid();
                [[maybe_unused]] ssize_t w = write(ready[1], &me, sizeof me);
                for (;;) pause();
            }
            for (;;) pause();
        }
        for (;;) pause();
    }
    close(ready[1]);
    pid_t grandchild = 0;
    ASSERT_EQ(read(ready[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    close(ready[0]);
    HoldingProcess reader{line.slave};

    EXPECT_TRUE(HasDeviceOpen(grandchild, DeviceOf(line.name)));
    EXPECT_EQ(DeviceHolders(DeviceOf(line.name), getpid()), std::vector<pid_t>{reader.Pid()});
    kill(-farEnd, SIGKILL);
    waitpid(farEnd, nullptr, 0);
}

// Which device numbers are lines a program holds, by the kernel's driver list.
TEST(DeviceHolders, TerminalLinesByTheDriverList) {
    TempTree proc;
    proc.File("tty/drivers",
              "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
              "/dev/ptmx            /dev/ptmx       5       2 system\n"
              "usbserial            /dev/ttyUSB   188 0-511 serial\n"
              "serial               /dev/ttyS       4      64 serial\n"
              "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
              "pty_master           /dev/ptm      128 0-1048575 pty:master\n"
              "garbage line\n");
    struct Row {
        const char* name;
        dev_t device;
        bool line;
    };
    const Row rows[] = {
        {"usb serial", makedev(188, 5), true},      {"past the usb range", makedev(188, 512), false},
        {"one-minor driver", makedev(4, 64), true}, {"next to it", makedev(4, 65), false},
        {"pty slave", makedev(136, 7), true},       {"pty master", makedev(128, 7), false},
        {"/dev/tty", makedev(5, 0), false},         {"/dev/ptmx", makedev(5, 2), false},
        {"/dev/null", makedev(1, 3), false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsTerminalLine(r.device, proc.Root()), r.line) << r.name;
    EXPECT_FALSE(IsTerminalLine(makedev(188, 5), proc.Path("missing"))) << "no list: no line claimed";

    Pty pty;
    EXPECT_TRUE(IsTerminalLine(DeviceOf(pty.name)));
    EXPECT_FALSE(IsTerminalLine(DeviceOf("/dev/null")));
}

// Whom a node's mode lets open it, from the credentials /proc shows for a
// process we may not look into.
TEST(DeviceHolders, CredentialsThatMayOpenTheNode) {
    auto status = [](int uid, int gid, const char* groups, const char* caps) {
        return "Name:\tx\nUid:\t" + std::to_string(uid) + "\t" + std::to_string(uid) + "\t" + std::to_string(uid) +
               "\t" + std::to_string(uid) + "\nGid:\t" + std::to_string(gid) + "\t" + std::to_string(gid) + "\t" +
               std::to_string(gid) + "\t" + std::to_string(gid) + "\nGroups:\t" + groups + "\nCapEff:\t" + caps + "\n";
    };
    const DeviceNode dialout{makedev(188, 0), 0, 20, S_IFCHR | 0660, false};
    const DeviceNode ownPty{makedev(136, 3), 1000, 5, S_IFCHR | 0620, false};
    struct Row {
        const char* name;
        std::string status;
        DeviceNode node;
        bool may;
    };
    const Row rows[] = {
        {"root", status(0, 0, "", "000001ffffffffff"), dialout, true},
        {"root without its capabilities, another's node",
         status(0, 0, "", "0000000000000000"),
         {makedev(136, 3), 1000, 5, S_IFCHR | 0600, false},
         false},
        {"the override capability alone", status(1001, 1001, "", "0000000000000002"), dialout, true},
        {"in the group", status(1001, 1001, "24 20 27", "0000000000000000"), dialout, true},
        {"out of the group", status(1001, 1001, "24 27", "0000000000000000"), dialout, false},
        {"primary group", status(1001, 20, "", "0000000000000000"), dialout, true},
        {"the owner", status(1000, 1000, "", "0000000000000000"), ownPty, true},
        {"the tty group may only write", status(1001, 5, "", "0000000000000000"), ownPty, true},
        {"another user, mode 0666", status(1001, 1001, "", "0"), {makedev(4, 64), 0, 20, S_IFCHR | 0666, false}, true},
        {"an access list", status(1001, 1001, "", "0"), {makedev(4, 64), 0, 20, S_IFCHR | 0600, true}, true},
        {"unreadable status", "", dialout, true},
        {"status without capabilities", "Uid:\t1001\t1001\t1001\t1001\nGid:\t1\t1\t1\t1\n", dialout, true},
    };
    for (const Row& r : rows) EXPECT_EQ(CredentialsMayOpen(r.status, r.node), r.may) << r.name;
}

// A holder's command line as a message shows it: arguments between blanks,
// quoted where they hold one, cut when long, the name when there is none.
TEST(PortHolder, CommandLinesAsShown) {
    TempTree proc;
    struct Row {
        const char* name;
        std::string cmdline;
        std::string comm;
        std::string shown;
    };
    const std::string longArg(100, 'x');
    const Row rows[] = {
        {"plain",
         std::string("screen\0/dev/ttyUSB0\0"
                     "115200\0",
                     27),
         "screen\n", "screen /dev/ttyUSB0 115200"},
        {"blank in an argument", std::string("cat\0/tmp/my board\0", 18), "cat\n", "cat '/tmp/my board'"},
        {"quote in an argument", std::string("sh\0-c\0echo 'hi'\0", 16), "sh\n", "sh -c 'echo '\\''hi'\\'''"},
        {"empty argument", std::string("tio\0\0", 5), "tio\n", "tio ''"},
        {"no command line", "", "kworker/0:1\n", "kworker/0:1"},
        {"long", std::string("cat\0", 4) + longArg + std::string(1, '\0'), "cat\n",
         "cat " + longArg.substr(0, kCommandChars - 7) + "..."},
        {"control characters kept for the message to escape", std::string("a\x1b[2J\0", 6), "a\n", "a\x1b[2J"},
    };
    pid_t pid = 100;
    for (const Row& r : rows) {
        const std::string dir = std::to_string(++pid);
        proc.File(dir + "/cmdline", r.cmdline);
        proc.File(dir + "/comm", r.comm);
        EXPECT_EQ(ProcessCommand(pid, proc.Root()), r.shown) << r.name;
    }
    EXPECT_EQ(ProcessCommand(99, proc.Root()), "") << "gone";

    EXPECT_EQ(HoldersText({101}, proc.Root()), "pid 101 (screen /dev/ttyUSB0 115200)");
    EXPECT_EQ(HoldersText({101, 99}, proc.Root()), "pid 101 (screen /dev/ttyUSB0 115200) and pid 99");
    EXPECT_EQ(HoldersText({99, 98, 97, 96, 95}, proc.Root()), "pid 99, pid 98, pid 97 and 2 more");
}

const std::string kBusy = "Serial I/O error: CreateFile failed\r(16)  \"Device or resource busy\"";

// A program that has the line open without any lock (cat, screen,
// minicom -o) keeps it: our open is refused before it touches the device,
// and the message names every holder by pid and command line.
TEST(OpenPort, PlainHoldersAreRefusedUntouched) {
    TempTree locks;
    PtyTerminal p(locks.Root());
    HoldingProcess first{p.pty.slave};
    HoldingProcess second{p.pty.slave};
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, p.pty.name.c_str(), IN_OPEN), 0);

    p.Open();
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_EQ(p.term().link.CommErrorText.Peek(), kBusy);
    const std::string detail = p.term().link.CommErrorText.PeekDetail();
    const std::string command = ProcessCommand(first.Pid());
    ASSERT_FALSE(command.empty());
    EXPECT_TRUE(Contains(detail, "pid " + std::to_string(first.Pid()) + " (" + command + ") and pid " +
                                     std::to_string(second.Pid()) + " (" + command + ")"))
        << detail;
    char events[256];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the refused port was opened";
    close(watch);
    EXPECT_TRUE(std::filesystem::is_empty(locks.Root()));

    first.Kill();
    second.Kill();
    p.Open();
    EXPECT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(p.term().link.OpenNote, "") << "root checks every process";
}

// One that opens the line while ours is opening is found by the look after
// the open: the port is given up, its lock with it, and the newcomer named.
TEST(OpenPort, HolderArrivingDuringTheOpenIsRefused) {
    TempTree locks;
    PtyTerminal p(locks.Root());
    std::unique_ptr<HoldingProcess> newcomer;
    p.dev.SetOpenedHook([&] {
        if (!newcomer) newcomer = std::make_unique<HoldingProcess>(std::initializer_list<int>{p.pty.slave});
    });
    const int fdsBefore = OpenFdCount();
    p.Open();
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_EQ(p.term().link.CommErrorText.Peek(), kBusy);
    EXPECT_TRUE(Contains(p.term().link.CommErrorText.PeekDetail(), "pid " + std::to_string(newcomer->Pid()) + " ("))
        << p.term().link.CommErrorText.PeekDetail();
    EXPECT_TRUE(std::filesystem::is_empty(locks.Root())) << "the lock outlived the refusal";
    EXPECT_EQ(OpenFdCount(), fdsBefore) << "the refused port's descriptor was kept";
    newcomer->Kill();
    p.Open();
    EXPECT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
}

// A program that opens the device by its path (as root does past our
// exclusive mode), holding nothing else; `stay`: keeps it until killed.
class Opener {
public:
    Opener(const std::string& path, bool stay) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != ready[1]) close(fd);
            const char opened = open(path.c_str(), O_RDWR | O_NOCTTY) >= 0 ? 1 : 0;
            [[maybe_unused]] ssize_t w = write(ready[1], &opened, 1);
            if (!stay) _exit(0);
            for (;;) pause();
        }
        close(ready[1]);
        char opened = 0;
        opened_ = read(ready[0], &opened, 1) == 1 && opened == 1;
        close(ready[0]);
        if (!stay) Kill();
    }
    ~Opener() { Kill(); }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;
    void Kill() {
        if (pid_ <= 0 || ended_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        ended_ = true;
    }
    pid_t Pid() const { return pid_; }
    bool Opened() const { return opened_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    bool opened_ = false;
};

// Root passes every lock: a program that opens our port after us is named,
// once, in the trace and a box; one our lock turned away (it let go at
// once) is not.
TEST(TellLateHolders, ALastingOpenerIsNamedOnce) {
    TempTree locks;
    PtyTerminal p(locks.Root());
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    Opener refused(p.pty.name, false);
    Opener lasting(p.pty.name, true);
    if (!lasting.Opened()) GTEST_SKIP() << "our exclusive mode keeps an ordinary user out before any lock";

    TellLateHolders(p.term());
    EXPECT_TRUE(p.tt.messages.texts.empty()) << "told before the opener had a moment to let go";
    p.tt.ticks.Advance(DeviceHoldersWatch::kSettleMs);
    TellLateHolders(p.term());
    ASSERT_EQ(p.tt.messages.texts.size(), 1u);
    EXPECT_EQ(p.tt.messages.texts[0], "Another program opened " + p.pty.name + " as well.");
    const std::string named = "pid " + std::to_string(lasting.Pid()) + " (";
    EXPECT_TRUE(Contains(p.tt.messages.details[0], named)) << p.tt.messages.details[0];
    ASSERT_FALSE(p.tt.trace.lines.empty());
    EXPECT_TRUE(Contains(p.tt.trace.lines.back(), "NOTE: " + p.pty.name + " was opened as well by " + named))
        << p.tt.trace.lines.back();
    EXPECT_FALSE(Contains(p.tt.messages.details[0], "pid " + std::to_string(refused.Pid()) + " "));

    p.tt.ticks.Advance(5000);
    TellLateHolders(p.term());
    EXPECT_EQ(p.tt.messages.texts.size(), 1u) << "told twice";
}

}  // namespace
}  // namespace vex::test

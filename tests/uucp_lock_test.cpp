// The port kept to us against every other serial tool: UUCP lock files
// beside flock and exclusive mode, in a lock directory of the test's own,
// and against the real tools (picocom, tio, minicom) in the system's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/uucp_lock.h"
#include "serial/serial_port.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

constexpr char kBusyText[] = "Device or resource busy";
const std::string kBusy = "Serial I/O error: CreateFile failed\r(16)  \"Device or resource busy\"";

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/vexlume-lock-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string PidText(pid_t pid) {
    char text[16];
    snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

// A pid that no process has: a child that has come and gone.
pid_t DeadPid() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A child that has ended but is not yet collected: a zombie until the
// object goes.
struct Zombie {
    Zombie() {
        pid = fork();
        if (pid == 0) _exit(0);
        siginfo_t info;
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    }
    ~Zombie() { waitpid(pid, nullptr, 0); }
    pid_t pid;
};

std::string Binary(pid_t pid) {
    int32_t v = pid;
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

TEST(UucpLock, NameIsTheDeviceBelowDev) {
    EXPECT_EQ(UucpLockName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(UucpLockName("/dev/pts/3"), "LCK..pts_3");
    EXPECT_EQ(UucpLockName("/dev/serial/ttyX"), "LCK..serial_ttyX");
    EXPECT_EQ(UucpLockName("/tmp/somewhere/ttyFake"), "LCK..ttyFake");
}

TEST(UucpLock, TakenAsOurPidAndRemovedOnRelease) {
    TempDir dir;
    const std::string file = dir.path + "/LCK..ttyS9";
    {
        UucpLock lock;
        ASSERT_EQ(lock.Take(dir.path, "/dev/ttyS9", getpid()), UucpLock::Result::Taken);
        EXPECT_EQ(Read(file), PidText(getpid()));
        EXPECT_EQ(Read(file).size(), 11u);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        lock.Release();
        EXPECT_FALSE(fs::exists(file));
        lock.Release();  // again: nothing
    }
    // A lock that no longer names us (someone replaced it) is left alone.
    UucpLock lock;
    ASSERT_EQ(lock.Take(dir.path, "/dev/ttyS9", getpid()), UucpLock::Result::Taken);
    Write(file, PidText(getppid()));
    lock.Release();
    EXPECT_EQ(Read(file), PidText(getppid()));
}

// What an existing lock says decides: one naming a live process, in any
// format that can name one, keeps the port; garbage and the dead do not,
// and are replaced by our own lock.
TEST(UucpLock, ExistingLockByWhatItNames) {
    const pid_t live = getppid();
    const pid_t dead = DeadPid();
    const Zombie zombie;
    struct Row {
        std::string content;
        UucpLock::Result result;
    } rows[] = {
        {PidText(live), UucpLock::Result::InUse},
        {std::to_string(live), UucpLock::Result::InUse},  // no padding, no newline
        {"  " + std::to_string(live) + " \n", UucpLock::Result::InUse},
        {Binary(live), UucpLock::Result::InUse},  // the old binary format
        {PidText(1), UucpLock::Result::InUse},    // another user's for an ordinary user: live all the same
        {PidText(dead), UucpLock::Result::Taken},
        {Binary(dead), UucpLock::Result::Taken},
        {PidText(zombie.pid), UucpLock::Result::Taken},  // killed, not yet reaped: holds nothing
        {"", UucpLock::Result::Taken},
        {"garbage\n", UucpLock::Result::Taken},
        {std::to_string(live) + "abc", UucpLock::Result::Taken},
        {"99999999999999999999\n", UucpLock::Result::Taken},
        {"-1\n", UucpLock::Result::Taken},
        {std::string(5000, '7'), UucpLock::Result::Taken},
        {std::string("\0\0\0\0", 4), UucpLock::Result::Taken},
    };
    for (const Row& r : rows) {
        TempDir dir;
        const std::string file = dir.path + "/LCK..ttyUSB7";
        Write(file, r.content);
        UucpLock lock;
        EXPECT_EQ(lock.Take(dir.path, "/dev/ttyUSB7", getpid()), r.result) << r.content;
        EXPECT_EQ(Read(file), r.result == UucpLock::Result::Taken ? PidText(getpid()) : r.content) << r.content;
    }
    // The bare base name some tools use is honoured too.
    TempDir dir;
    Write(dir.path + "/LCK..4", PidText(live));
    UucpLock lock;
    EXPECT_EQ(lock.Take(dir.path, "/dev/pts/4", getpid()), UucpLock::Result::InUse);
    EXPECT_FALSE(fs::exists(dir.path + "/LCK..pts_4"));
}

// The lock directory is everyone's: a lock file that is a link is never
// written through, nor a lock directory that is a link used at all.
TEST(UucpLock, LinksAreNotFollowed) {
    TempDir dir, elsewhere;
    const std::string target = elsewhere.path + "/precious";
    Write(target, "keep me\n");
    const std::string file = dir.path + "/LCK..ttyUSB1";
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    UucpLock lock;
    EXPECT_EQ(lock.Take(dir.path, "/dev/ttyUSB1", getpid()), UucpLock::Result::Taken);
    EXPECT_EQ(Read(target), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(Read(file), PidText(getpid()));
    lock.Release();
    EXPECT_EQ(Read(target), "keep me\n");

    // A link whose text is a live pid is how some tools lock.
    const std::string pidLink = dir.path + "/LCK..ttyUSB2";
    ASSERT_EQ(symlink(std::to_string(getppid()).c_str(), pidLink.c_str()), 0);
    EXPECT_EQ(lock.Take(dir.path, "/dev/ttyUSB2", getpid()), UucpLock::Result::InUse);

    const std::string linkedDir = dir.path + "/lockdir";
    ASSERT_EQ(symlink(elsewhere.path.c_str(), linkedDir.c_str()), 0);
    EXPECT_EQ(lock.Take(linkedDir, "/dev/ttyUSB3", getpid()), UucpLock::Result::NotTaken);
    EXPECT_FALSE(fs::exists(elsewhere.path + "/LCK..ttyUSB3"));
}

TEST(UucpLock, NoUsableDirectoryTakesNothing) {
    TempDir dir;
    fs::create_directory(dir.path + "/LCK..ttyUSB5");  // not a file: not ours to remove
    UucpLock lock;
    EXPECT_EQ(lock.Take(dir.path, "/dev/ttyUSB5", getpid()), UucpLock::Result::NotTaken);
    EXPECT_EQ(lock.Take(dir.path + "/missing", "/dev/ttyUSB5", getpid()), UucpLock::Result::NotTaken);
    EXPECT_EQ(lock.Take("", "/dev/ttyUSB5", getpid()), UucpLock::Result::NotTaken);
    EXPECT_FALSE(lock.Held());
}

// A port known by several names is locked under each; a lock under any of
// them decides as one under the real name does, and a refusal leaves none
// of ours behind.
TEST(UucpLock, EveryNameHeldAndEachDecides) {
    enum class At { Nothing, Live, Stale, Directory };
    struct Row {
        const char* what;
        std::string name;  // where something stands before the take
        At at;
        UucpLock::Result result;
    } rows[] = {
        {"free", "LCK..a", At::Nothing, UucpLock::Result::Taken},
        {"live_alias", "LCK..b", At::Live, UucpLock::Result::InUse},
        {"live_bare_name", "LCK..bare", At::Live, UucpLock::Result::InUse},
        {"stale_alias", "LCK..c", At::Stale, UucpLock::Result::Taken},
        {"directory_alias", "LCK..b", At::Directory, UucpLock::Result::Taken},
        // Made by someone between our look and our create.
        {"live_at_the_last_moment", "LCK..late", At::Live, UucpLock::Result::InUse},
    };
    const LockNames names{{"LCK..a", "LCK..b", "LCK..c", "LCK..late"}, {"LCK..a", "LCK..b", "LCK..c", "LCK..bare"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string other = dir.path + "/" + r.name;
        if (r.at == At::Live) Write(other, PidText(getppid()));
        if (r.at == At::Stale) Write(other, PidText(DeadPid()));
        if (r.at == At::Directory) fs::create_directory(other);
        {
            UucpLock lock;
            ASSERT_EQ(lock.Take(dir.path, names, getpid(), 0), r.result);
            for (const std::string& n : names.held) {
                const std::string file = dir.path + "/" + n;
                if (n == r.name && r.at != At::Stale) continue;  // checked below
                if (r.result == UucpLock::Result::Taken) {
                    EXPECT_EQ(Read(file), PidText(getpid())) << n;
                } else {
                    EXPECT_FALSE(fs::exists(file)) << n;
                }
            }
            if (r.at == At::Live) {
                EXPECT_EQ(Read(other), PidText(getppid()));
            }
            if (r.at == At::Directory) {
                EXPECT_TRUE(fs::is_directory(other));
            }
        }
        // Released: only what was there before remains.
        size_t left = 0;
        for (const auto& e : fs::directory_iterator(dir.path)) left += e.path().filename() == r.name ? 0 : 1;
        EXPECT_EQ(left, 0u);
    }
}

// A tool given a path we cannot guess (a link in a home folder) locks under
// a name we never look for; its lock still counts when its owner has this
// very device open, whatever the name. Other locks of other devices do not,
// nor a stale lock whose number a process now running reused, when that
// process is the line's own far end (socat holds both sides of its pair).
TEST(UucpLock, LiveOwnerWithTheDeviceOpenHoldsUnderAnyName) {
    Pty pty;
    HoldingProcess tool{pty.slave};
    HoldingProcess farEnd{pty.master, pty.slave};
    const pid_t dead = DeadPid();
    struct Row {
        const char* what;
        std::string content;
        UucpLock::Result result;
    } rows[] = {
        {"holder", PidText(tool.Pid()), UucpLock::Result::InUse},
        {"holder_binary", Binary(tool.Pid()), UucpLock::Result::InUse},
        {"live_without_the_device", PidText(getppid()), UucpLock::Result::Taken},
        {"the_lines_far_end", PidText(farEnd.Pid()), UucpLock::Result::Taken},
        {"our_own", PidText(getpid()), UucpLock::Result::Taken},
        {"dead", PidText(dead), UucpLock::Result::Taken},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string foreign = dir.path + "/LCK..my-board-link";
        Write(foreign, r.content);
        fs::create_directory(dir.path + "/LCK..a-directory");
        UucpLock lock;
        EXPECT_EQ(lock.Take(dir.path, pty.name, getpid()), r.result);
        EXPECT_EQ(Read(foreign), r.content);  // never ours to remove
    }
    // A holder that locked nothing is not looked for.
    TempDir dir;
    UucpLock lock;
    EXPECT_EQ(lock.Take(dir.path, pty.name, getpid()), UucpLock::Result::Taken);
}

// Through OpenPort, with the test's lock directory: a live lock fails at
// CreateFile as a port in use does; a stale one is replaced; a port opened
// by a link is locked under the real device's name and the link's; nothing
// is left after a close, nor after the device object goes with the port
// still open.
TEST(OpenPort, HonoursAndWritesTheLockFile) {
    TempDir dir;
    PtyTerminal p(dir.path);
    const std::string file = dir.path + "/" + UucpLockName(p.pty.name);

    Write(file, PidText(getppid()));
    p.Open();
    EXPECT_EQ(p.term().link.CommState.load(), kOffline);
    EXPECT_EQ(p.term().link.CommErrorText.Take(), kBusy);
    EXPECT_EQ(Read(file), PidText(getppid()));

    Write(file, PidText(DeadPid()));
    p.Open();
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(Read(file), PidText(getpid()));
    ClosePort(p.tt.t);
    EXPECT_FALSE(fs::exists(file));

    const std::string link = dir.path + "/adapter";
    const std::string linkFile = dir.path + "/LCK..adapter";
    ASSERT_EQ(symlink(p.pty.name.c_str(), link.c_str()), 0);
    Write(linkFile, PidText(getppid()));
    OpenPort(p.tt.t, link, kLineSettings);
    EXPECT_EQ(p.term().link.CommErrorText.Take(), kBusy);
    EXPECT_FALSE(fs::exists(file));
    Write(linkFile, PidText(DeadPid()));
    OpenPort(p.tt.t, link, kLineSettings);
    ASSERT_EQ(p.term().link.CommState.load(), kOnline);
    EXPECT_EQ(Read(file), PidText(getpid()));
    EXPECT_EQ(Read(linkFile), PidText(getpid()));
    {
        PosixSerialDevice other(dir.path);
        TestTerminal second;
        second.t.io.device = &other;
        OpenPort(second.t, p.pty.name, kLineSettings);
        EXPECT_EQ(second.t.link.CommErrorText.Peek(), kBusy);
    }
    ClosePort(p.tt.t);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(linkFile));

    {
        PosixSerialDevice dev(dir.path);
        EXPECT_GE(dev.Open(p.pty.name), 0);
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(file));
}

// A copy killed while connected leaves its lock files and, on a
// pseudo-terminal whose far end stays open, the exclusive flag: with no one
// left holding the device both are stale, and the next open takes the port.
// Only a privileged opener gets that far; the kernel refuses an ordinary
// user's open of a tty whose flag is set.
TEST(OpenPort, WhatAKilledCopyLeftDoesNotKeepThePort) {
    TempDir dir;
    PtyTerminal p(dir.path);
    const std::string link = dir.path + "/board";
    ASSERT_EQ(symlink(p.pty.name.c_str(), link.c_str()), 0);
    const std::vector<std::string> files = {dir.path + "/" + UucpLockName(p.pty.name), dir.path + "/LCK..board"};

    const int fd = open(p.pty.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    HoldingProcess copy{fd};
    close(fd);
    for (const std::string& f : files) Write(f, PidText(copy.Pid()));

    OpenPort(p.tt.t, link, kLineSettings);
    EXPECT_EQ(p.term().link.CommErrorText.Take(), kBusy) << "a live holder keeps the port";

    copy.Kill();
    OpenPort(p.tt.t, link, kLineSettings);
    if (geteuid() != 0) {
        EXPECT_EQ(p.term().link.CommErrorText.Take(), kBusy);
        GTEST_SKIP() << "an ordinary user cannot open a tty whose exclusive flag is set";
    }
    ASSERT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    for (const std::string& f : files) EXPECT_EQ(Read(f), PidText(getpid())) << f;
    ClosePort(p.tt.t);
    for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;

    // The flag with a live lock still means in use.
    const int again = open(p.pty.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(ioctl(again, TIOCEXCL), 0);
    close(again);
    Write(files[1], PidText(getppid()));
    OpenPort(p.tt.t, link, kLineSettings);
    EXPECT_EQ(p.term().link.CommErrorText.Take(), kBusy);
}

// ---- against the real tools ---------------------------------------------

bool Installed(const std::string& tool) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (access((std::string(dir) + tool).c_str(), X_OK) == 0) return true;
    return false;
}

// A serial tool running on a terminal of its own, as a user would start it.
class ToolRun {
public:
    ToolRun(const std::vector<std::string>& argv, const std::string& home) {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            setenv("HOME", home.c_str(), 1);
            close_range(3, ~0u, 0);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~ToolRun() { Stop(); }

    // Reads the tool's screen until text shows (true) or it ends or time
    // runs out (false).
    bool WaitFor(const std::string& text, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (output_.find(text) != std::string::npos) return true;
            pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, 20) > 0) {
                char buf[4096];
                ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0) break;
                output_.append(buf, static_cast<size_t>(n));
            }
        }
        return output_.find(text) != std::string::npos;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
};

struct Tool {
    const char* name;
    std::vector<std::string> (*argv)(const std::string& device);
    const char* ready;    // shown once it has the port
    const char* refused;  // shown when the port is in use
    bool needsLockDir;    // keeps others out by the lock file alone
};

const Tool kTools[] = {
    {"picocom",
     [](const std::string& d) {
         return std::vector<std::string>{"picocom", "-b", "38400", d};
     },
     "Terminal ready", "cannot lock", false},
    {"tio",
     [](const std::string& d) {
         return std::vector<std::string>{"tio", "-n", "-b", "38400", d};
     },
     "Connected", "locked by another process", false},
    {"minicom",
     [](const std::string& d) {
         return std::vector<std::string>{"minicom", "-b", "38400", "-D", d};
     },
     "Welcome to minicom", "is locked", true},
};

// Each tool meets our port in use, and we meet each tool's; no lock file
// is left behind by us.
TEST(SerialTools, NeitherSideOpensThePortTheOtherHolds) {
    const std::string lockDir = SystemLockDirectory();
    int ran = 0;
    for (const Tool& tool : kTools) {
        if (!Installed(tool.name) || (tool.needsLockDir && lockDir.empty())) continue;
        ++ran;
        TempDir home;
        PtyTerminal p;
        p.Open();
        ASSERT_EQ(p.term().link.CommState.load(), kOnline) << tool.name << p.term().link.CommErrorText.Peek();
        {
            ToolRun run(tool.argv(p.pty.name), home.path);
            // An ordinary user's open is refused by the kernel first, for
            // our exclusive mode; only a privileged one reaches the tool's
            // own check.
            const bool refused = run.WaitFor(tool.refused) || run.Output().find(kBusyText) != std::string::npos;
            EXPECT_TRUE(refused) << tool.name << " opened our port:\n" << run.Output();
        }
        ClosePort(p.tt.t);
        if (!lockDir.empty()) {
            EXPECT_FALSE(fs::exists(lockDir + "/" + UucpLockName(p.pty.name))) << tool.name;
        }

        ToolRun run(tool.argv(p.pty.name), home.path);
        ASSERT_TRUE(run.WaitFor(tool.ready)) << tool.name << ":\n" << run.Output();
        p.Open();
        EXPECT_EQ(p.term().link.CommState.load(), kOffline) << tool.name;
        EXPECT_EQ(p.term().link.CommErrorText.Take(), kBusy) << tool.name;
        run.Stop();
        p.Open();
        EXPECT_EQ(p.term().link.CommState.load(), kOnline) << tool.name << p.term().link.CommErrorText.Peek();
    }
    if (ran == 0) GTEST_SKIP() << "none of picocom, tio, minicom is installed";
}

// A lock in the system's directory left by a program that has gone does
// not keep the port.
TEST(SerialTools, StaleSystemLockDoesNotBlock) {
    const std::string lockDir = SystemLockDirectory();
    if (lockDir.empty()) GTEST_SKIP() << "no writable lock directory";
    PtyTerminal p;
    const std::string file = lockDir + "/" + UucpLockName(p.pty.name);
    Write(file, PidText(DeadPid()));
    p.Open();
    EXPECT_EQ(p.term().link.CommState.load(), kOnline) << p.term().link.CommErrorText.Peek();
    EXPECT_EQ(Read(file), PidText(getpid()));
    ClosePort(p.tt.t);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace vex::test

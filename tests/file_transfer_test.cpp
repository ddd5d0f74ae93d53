// File transfers through the real lrzsz: our side runs the helper behind the
// port, the far end of a pseudo-terminal pair is another lrzsz program (or a
// small shell board) behind socat, each in a temporary folder of its own.
// Files are compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lrzsz_far_end.h"
#include "param_name.h"
#include "platform/helper_process.h"
#include "platform/posix_serial_device.h"
#include "platform/system_tick_source.h"
#include "serial/serial_port.h"
#include "session/commands/keyboard.h"
#include "session/transfer/file_transfer.h"
#include "session/transfer/received_files.h"
#include "session/transfer/transfer_loop.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

constexpr size_t kFileBytes = 64 * 1024;

// Our side: a terminal on the real device and the real clock.
struct OurSide {
    explicit OurSide(const TempFolders& dirs) : dev((dirs.root / "locks").string()) {
        tt.t.io.device = &dev;
        tt.t.io.ticks = &clock;
    }
    ~OurSide() { ClosePort(tt.t); }
    bool Open(const std::string& tty) {
        OpenPort(tt.t, tty, LineSettings{.BaudRate = 115200});
        return tt.t.link.CommState.load() == kOnline;
    }
    Terminal& t() { return tt.t; }
    TestTerminal tt;
    PosixSerialDevice dev;
    SystemTickSource clock;
};

bool ProcessGone(pid_t pid) { return pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH); }

struct SendCase {
    const char* name;
    TransferProtocol protocol;
    int files;
    const char* farCommand;  // receives into far/
};

class SendThroughLrzsz : public ::testing::TestWithParam<SendCase> {};

// Every protocol's send reaches a real receiver whole: XMODEM's blocks,
// YMODEM's and ZMODEM's batches of two files.
TEST_P(SendThroughLrzsz, ArrivesByteForByte) {
    const SendCase& c = GetParam();
    TempFolders dirs;
    std::vector<std::string> files;
    for (int i = 0; i < c.files; ++i) {
        const fs::path p = dirs.Ours() / ("file" + std::to_string(i) + ".bin");
        WriteFile(p, RandomBytes(kFileBytes, 7 + i));
        files.push_back(p.string());
    }
    FarEnd far(dirs, c.farCommand);
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    std::string why;
    ASSERT_TRUE(transfer.Start({TransferDirection::Send, c.protocol, files, false}, &why)) << why;
    // The line is the transfer's: a key typed now goes nowhere.
    FormKeyPress(ours.t(), 'x');
    EXPECT_TRUE(RunTransferToEnd(ours.t(), transfer)) << transfer.ResultText();
    EXPECT_EQ(transfer.ResultText().rfind("sent ", 0), 0u) << transfer.ResultText();
    ASSERT_TRUE(far.WaitEnd());
    for (int i = 0; i < c.files; ++i) {
        const std::string name = c.protocol == TransferProtocol::Raw || !TakesBatch(c.protocol)
                                     ? "got"
                                     : "file" + std::to_string(i) + ".bin";
        // Compared whole, but a mismatch reported in a line, not as the bytes.
        EXPECT_TRUE(ReadFile(dirs.Far() / name) == ReadFile(files[static_cast<size_t>(i)])) << name;
    }
    EXPECT_EQ(ours.t().link.CommState.load(), kOnline);
    EXPECT_EQ(ours.t().link.RxDivert, nullptr);
    EXPECT_FALSE(ours.t().link.TransferHold);
}

// The raw send's far end stops once it has the file's size.
const SendCase kSendCases[] = {
    {"xmodem crc", TransferProtocol::Xmodem, 1, "rx -c got 2>/dev/null"},
    {"xmodem 1k", TransferProtocol::Xmodem1k, 1, "rx -c got 2>/dev/null"},
    {"ymodem batch", TransferProtocol::Ymodem, 2, "rb 2>/dev/null"},
    {"zmodem batch", TransferProtocol::Zmodem, 2, "rz 2>/dev/null"},
    {"raw", TransferProtocol::Raw, 1, "head -c 65536 > got"},
};

INSTANTIATE_TEST_SUITE_P(FileTransfer, SendThroughLrzsz, ::testing::ValuesIn(kSendCases),
                         [](const auto& row) { return ParamName(row.param.name); });

struct ReceiveCase {
    const char* name;
    TransferProtocol protocol;
    const char* farCommand;          // sends a.bin (and b.bin) from far/
    std::vector<std::string> names;  // what must arrive in ours/
};

class ReceiveThroughLrzsz : public ::testing::TestWithParam<ReceiveCase> {};

// A receive writes what the far end sent into the chosen folder, and the
// screen gets nothing of the protocol's bytes.
TEST_P(ReceiveThroughLrzsz, ArrivesByteForByte) {
    const ReceiveCase& c = GetParam();
    TempFolders dirs;
    WriteFile(dirs.Far() / "a.bin", RandomBytes(kFileBytes, 11));
    WriteFile(dirs.Far() / "b.bin", RandomBytes(kFileBytes, 12));
    FarEnd far(dirs, c.farCommand);
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    const bool xmodem = !TakesBatch(c.protocol);
    const std::string into = xmodem ? (dirs.Ours() / "a.bin").string() : dirs.Ours().string();
    std::string why;
    ASSERT_TRUE(transfer.Start({TransferDirection::Receive, c.protocol, {into}, false}, &why)) << why;
    EXPECT_TRUE(RunTransferToEnd(ours.t(), transfer)) << transfer.ResultText();
    EXPECT_EQ(transfer.ResultText().rfind("received ", 0), 0u) << transfer.ResultText();
    std::vector<std::string> there;
    for (const auto& e : fs::directory_iterator(dirs.Ours())) there.push_back(e.path().filename());
    std::sort(there.begin(), there.end());
    EXPECT_EQ(there, c.names);  // no staging folder left behind
    for (const std::string& name : c.names)
        EXPECT_TRUE(ReadFile(dirs.Ours() / name) == ReadFile(dirs.Far() / name)) << name;
    EXPECT_EQ(ours.tt.Text(1), "");
    EXPECT_TRUE(ours.t().rx.Empty());
}

const ReceiveCase kReceiveCases[] = {
    {"xmodem 1k", TransferProtocol::Xmodem, "sx -k a.bin 2>/dev/null", {"a.bin"}},
    {"ymodem batch", TransferProtocol::Ymodem, "sb a.bin b.bin 2>/dev/null", {"a.bin", "b.bin"}},
    {"zmodem batch", TransferProtocol::Zmodem, "sz a.bin b.bin 2>/dev/null", {"a.bin", "b.bin"}},
};

INSTANTIATE_TEST_SUITE_P(FileTransfer, ReceiveThroughLrzsz, ::testing::ValuesIn(kReceiveCases),
                         [](const auto& row) { return ParamName(row.param.name); });

struct HostileCase {
    const char* name;
    TransferProtocol protocol;
    const char* farCommand;  // run in far/deep/er, offering a name that leaves the folder
};

class HostileNames : public ::testing::TestWithParam<HostileCase> {};

// A name from the far end that climbs out of the folder or is absolute
// writes nothing outside it: the transfer is refused whole.
TEST_P(HostileNames, WriteNothingOutsideTheFolder) {
    const HostileCase& c = GetParam();
    TempFolders dirs;
    // ours/in is the folder; ../../etc/x from it would be root/etc/x.
    fs::create_directories(dirs.Ours() / "in");
    fs::create_directories(dirs.Far() / "deep" / "er");
    fs::create_directories(dirs.root / "etc");
    WriteFile(dirs.Far() / "etc-x", RandomBytes(1000, 3));
    fs::create_directories(dirs.Far() / "etc");
    WriteFile(dirs.Far() / "etc" / "x", RandomBytes(1000, 3));
    FarEnd far(dirs, std::string("cd deep/er && ") + c.farCommand);
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    std::string why;
    ASSERT_TRUE(transfer.Start({TransferDirection::Receive, c.protocol, {(dirs.Ours() / "in").string()}, false}, &why));
    EXPECT_FALSE(RunTransferToEnd(ours.t(), transfer));
    EXPECT_FALSE(transfer.ResultText().empty());
    EXPECT_TRUE(fs::is_empty(dirs.root / "etc"));
    EXPECT_TRUE(fs::is_empty(dirs.Ours() / "in"));
    EXPECT_FALSE(fs::exists(dirs.Ours() / "etc"));
    EXPECT_EQ(ours.t().link.CommState.load(), kOnline);
}

const HostileCase kHostileCases[] = {
    {"zmodem dot dot", TransferProtocol::Zmodem, "sz -f ../../etc/x 2>/dev/null; sleep 3"},
    {"ymodem dot dot", TransferProtocol::Ymodem, "sb -f ../../etc/x 2>/dev/null; sleep 3"},
    {"zmodem absolute", TransferProtocol::Zmodem, "sz -f \"$PWD/../../etc/x\" 2>/dev/null; sleep 3"},
};

INSTANTIATE_TEST_SUITE_P(FileTransfer, HostileNames, ::testing::ValuesIn(kHostileCases),
                         [](const auto& row) { return ParamName(row.param.name); });

// Our own fence behind lrzsz's restricted mode: of what a helper leaves in
// the staging folder only plain files at its top level move out, under
// cleaned names; a subfolder, a link and an unusable name stay behind and
// go with the staging folder.
TEST(FileTransfer, OnlyPlainFilesLeaveTheStagingFolder) {
    TempFolders dirs;
    std::string why;
    const std::string staging = MakeStagingFolder(dirs.Ours().string(), &why);
    ASSERT_FALSE(staging.empty()) << why;
    const fs::path s(staging);
    WriteFile(s / "ok.bin", "ok");
    WriteFile(s / "bell\x07name", "bell");
    fs::create_directories(s / "sub");
    WriteFile(s / "sub" / "deep", "deep");
    fs::create_symlink(dirs.root / "outside", s / "link");
    const Placement placed = PlaceReceivedFiles(staging, dirs.Ours().string(), false);
    std::vector<std::string> there;
    for (const auto& e : fs::directory_iterator(dirs.Ours())) there.push_back(e.path().filename());
    std::sort(there.begin(), there.end());
    EXPECT_EQ(there, (std::vector<std::string>{"bell_name", "ok.bin"}));
    EXPECT_EQ(placed.notes.size(), 2u);  // the link and the subfolder
    EXPECT_FALSE(fs::exists(dirs.root / "outside"));
    EXPECT_EQ(CleanReceivedName("../x"), "");
    EXPECT_EQ(CleanReceivedName(".."), "");
    EXPECT_EQ(CleanReceivedName("a\tb"), "a_b");
}

// A file of the same name is kept; the new one comes beside it, unless the
// user asked for it to be replaced.
TEST(FileTransfer, ReceiveKeepsAnExistingFileUnlessToldToReplace) {
    for (const bool overwrite : {false, true}) {
        TempFolders dirs;
        const std::string sent = RandomBytes(4096, 5);
        WriteFile(dirs.Far() / "a.bin", sent);
        WriteFile(dirs.Ours() / "a.bin", "mine");
        FarEnd far(dirs, "sz a.bin 2>/dev/null");
        ASSERT_TRUE(far.Ready());
        OurSide ours(dirs);
        ASSERT_TRUE(ours.Open(far.Tty()));
        FileTransfer transfer(ours.t());
        std::string why;
        ASSERT_TRUE(transfer.Start(
            {TransferDirection::Receive, TransferProtocol::Zmodem, {dirs.Ours().string()}, overwrite}, &why));
        EXPECT_TRUE(RunTransferToEnd(ours.t(), transfer)) << transfer.ResultText();
        if (overwrite) {
            EXPECT_EQ(ReadFile(dirs.Ours() / "a.bin"), sent);
            EXPECT_FALSE(fs::exists(dirs.Ours() / "a.bin.1"));
        } else {
            EXPECT_EQ(ReadFile(dirs.Ours() / "a.bin"), "mine");
            EXPECT_EQ(ReadFile(dirs.Ours() / "a.bin.1"), sent);
            EXPECT_NE(transfer.ResultText().find("the new one is a.bin.1"), std::string::npos) << transfer.ResultText();
        }
    }
}

// Cancelled midway: CAN CAN to the far end, the helper ended by its pid, and
// the port usable at once: the board's cursor report is answered.
TEST(FileTransfer, CancelMidwayLeavesThePortUsable) {
    TempFolders dirs;
    const fs::path big = dirs.Ours() / "big.bin";
    // A pty pair runs at memory speed: a file large enough to be midway
    // when the cancel comes.
    WriteFile(big, std::string(32 << 20, 'v'));
    // The far end gives up on the cancel, then asks for the cursor
    // position and keeps the answer.
    FarEnd far(dirs,
               "rz 2>/dev/null; sleep 1; printf 'ready\\033[6n'; "
               "dd bs=1 count=6 of=answer 2>/dev/null");
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    std::string why;
    ASSERT_TRUE(transfer.Start({TransferDirection::Send, TransferProtocol::Zmodem, {big.string()}, false}, &why));
    const pid_t helper = transfer.HelperPid();
    TransferLoopHooks hooks;
    hooks.cancel = [&transfer] { return transfer.Progress().done >= 1 << 20; };
    EXPECT_FALSE(RunTransferToEnd(ours.t(), transfer, hooks));
    EXPECT_EQ(transfer.ResultText(), "transfer cancelled");
    EXPECT_TRUE(ProcessGone(helper));
    ASSERT_EQ(ours.t().link.CommState.load(), kOnline);
    // The terminal as the window runs it: the pump answers the report.
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        Timer2Timer(ours.t());
        DrainPort(ours.t());
        ended = far.WaitEnd(10);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(ReadFile(dirs.Far() / "answer").substr(0, 2), "\x1b[");
    EXPECT_NE(ours.tt.Text(1).find("ready"), std::string::npos);
}

// Each fault gives one clear message, and the port stays open.
TEST(FileTransfer, FaultsSayWhatWentWrongAndKeepThePort) {
    TempFolders dirs;
    // Takes the start of a ZMODEM send, then cancels it.
    FarEnd far(dirs, "head -c 20 >/dev/null; printf '\\030\\030\\030\\030\\030\\030\\030\\030\\030\\030'; sleep 5");
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    std::string why;
    const std::string missing = (dirs.Ours() / "missing.bin").string();
    EXPECT_FALSE(transfer.Start({TransferDirection::Send, TransferProtocol::Zmodem, {missing}, false}, &why));
    EXPECT_EQ(why, "cannot read " + missing + ": No such file or directory");
    const std::string nowhere = (dirs.Ours() / "nowhere").string();
    EXPECT_FALSE(transfer.Start({TransferDirection::Receive, TransferProtocol::Ymodem, {nowhere}, false}, &why));
    EXPECT_EQ(why, "cannot write to " + nowhere + ": No such file or directory");
    EXPECT_FALSE(transfer.Start({TransferDirection::Send, TransferProtocol::Xmodem, {missing, missing}, false}, &why));
    EXPECT_EQ(why, "XMODEM sends one file at a time");
    EXPECT_EQ(ours.t().link.CommState.load(), kOnline);
    EXPECT_EQ(ours.t().link.RxDivert, nullptr);

    // The far end aborts with CANs: lrzsz's own words.
    const fs::path file = dirs.Ours() / "f.bin";
    WriteFile(file, RandomBytes(kFileBytes, 1));
    ASSERT_TRUE(transfer.Start({TransferDirection::Send, TransferProtocol::Zmodem, {file.string()}, false}, &why))
        << why;
    EXPECT_FALSE(RunTransferToEnd(ours.t(), transfer));
    EXPECT_EQ(transfer.ResultText().rfind("transfer failed: the far end cancelled", 0), 0u) << transfer.ResultText();
    EXPECT_EQ(ours.t().link.CommState.load(), kOnline);
}

// A far end that falls silent (lrzsz's own time-outs do not run on pipes)
// ends the transfer after the silence bound, on the terminal's tick.
TEST(FileTransfer, ASilentLineEndsTheTransfer) {
    TempFolders dirs;
    const fs::path file = dirs.Ours() / "f.bin";
    WriteFile(file, RandomBytes(1024, 2));
    FarEnd far(dirs, "sleep 30");
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ManualTickSource ticks(5000);
    ours.t().io.ticks = &ticks;
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    std::string why;
    ASSERT_TRUE(transfer.Start({TransferDirection::Send, TransferProtocol::Zmodem, {file.string()}, false}, &why));
    const pid_t helper = transfer.HelperPid();
    for (int i = 0; i < 20; ++i) TransferLoopTurn(ours.t(), transfer, 10);  // sz's greeting goes out
    ticks.Advance(kTransferSilenceMs - 1);
    TransferLoopTurn(ours.t(), transfer, 10);
    EXPECT_TRUE(transfer.Active());
    ticks.Advance(1);
    for (int i = 0; i < 100 && transfer.Active(); ++i) {
        TransferLoopTurn(ours.t(), transfer, 10);
        ticks.Advance(50);
    }
    EXPECT_EQ(transfer.ResultText(), "transfer failed: nothing came or went for 60 s");
    EXPECT_TRUE(ProcessGone(helper));
    EXPECT_EQ(ours.t().link.CommState.load(), kOnline);
}

// A port lost under a transfer ends the helper and says so.
TEST(FileTransfer, PortLossEndsTheHelper) {
    TempFolders dirs;
    const fs::path file = dirs.Ours() / "f.bin";
    WriteFile(file, RandomBytes(kFileBytes, 2));
    FarEnd far(dirs, "sleep 30");
    ASSERT_TRUE(far.Ready());
    OurSide ours(dirs);
    ASSERT_TRUE(ours.Open(far.Tty()));
    FileTransfer transfer(ours.t());
    std::string why;
    ASSERT_TRUE(transfer.Start({TransferDirection::Send, TransferProtocol::Zmodem, {file.string()}, false}, &why));
    const pid_t helper = transfer.HelperPid();
    for (int i = 0; i < 20; ++i) TransferLoopTurn(ours.t(), transfer, 10);
    far.Kill();
    EXPECT_FALSE(RunTransferToEnd(ours.t(), transfer));
    EXPECT_EQ(transfer.ResultText(), "transfer ended: the port was lost");
    EXPECT_TRUE(ProcessGone(helper));
    EXPECT_FALSE(ours.t().link.TransferHold);
}

}  // namespace
}  // namespace vex::test

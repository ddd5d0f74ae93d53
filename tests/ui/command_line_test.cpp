// The window program's command line.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "session/zoom.h"

namespace vex {
namespace {

TEST(CommandLine, Table) {
    using A = CommandLine::Action;
    struct Row {
        std::vector<std::string> args;
        A action;
        std::string connect;
        bool trace, demo;
        std::string log, paste;
        int reconnect;
    } rows[] = {
        {{}, A::Run, "", false, false, "", "", -1},
        {{"ttyUSB0:115200"}, A::Run, "ttyUSB0:115200", false, false, "", "", -1},
        {{"--trace", "/dev/ttyACM0"}, A::Run, "/dev/ttyACM0", true, false, "", "", -1},
        {{"--demo", "--log", "out.txt", "--paste=prog.bas"}, A::Run, "", false, true, "out.txt", "prog.bas", -1},
        {{"--reconnect", "ttyS0"}, A::Run, "ttyS0", false, false, "", "", 120},
        {{"--reconnect=30", "ttyS0"}, A::Run, "ttyS0", false, false, "", "", 30},
        {{"--", "-odd-name"}, A::Run, "-odd-name", false, false, "", "", -1},
        {{"--help"}, A::Help, "", false, false, "", "", -1},
        {{"ttyS0", "-V"}, A::Version, "ttyS0", false, false, "", "", -1},
        {{"--bogus"}, A::Error, "", false, false, "", "", -1},
        {{"a", "b"}, A::Error, "a", false, false, "", "", -1},
        {{"--log"}, A::Error, "", false, false, "", "", -1},
        {{"--reconnect=x"}, A::Error, "", false, false, "", "", -1},
        {{"--demo", "ttyS0"}, A::Error, "ttyS0", false, true, "", "", -1},
    };
    for (const Row& r : rows) {
        std::string what;
        for (const std::string& a : r.args) what += a + " ";
        const CommandLine cl = ParseCommandLine(r.args);
        EXPECT_EQ(cl.action, r.action) << what;
        if (cl.action == A::Error) {
            EXPECT_FALSE(cl.error.empty()) << what;
            continue;
        }
        if (cl.action != A::Run) continue;
        EXPECT_EQ(cl.connect, r.connect) << what;
        EXPECT_EQ(cl.trace, r.trace) << what;
        EXPECT_EQ(cl.demo, r.demo) << what;
        EXPECT_EQ(cl.log, r.log) << what;
        EXPECT_EQ(cl.paste, r.paste) << what;
        EXPECT_EQ(cl.reconnectSeconds, r.reconnect) << what;
    }
    EXPECT_NE(UsageText().find("--demo"), std::string::npos);
    EXPECT_EQ(VersionText(), "vexlume " VEXLUME_VERSION "\n");
}

// A zoom for the run; anything but 1, 2, 3 or fit is one line, no usage.
TEST(CommandLine, Zoom) {
    struct Row {
        std::vector<std::string> args;
        std::optional<int> zoom;
    } rows[] = {
        {{"--zoom", "2", "ttyS0"}, 2},
        {{"--zoom=3"}, 3},
        {{"--zoom", "fit"}, kZoomFit},
        {{"ttyS0"}, std::nullopt},
    };
    for (const Row& r : rows) {
        const CommandLine cl = ParseCommandLine(r.args);
        EXPECT_EQ(cl.action, CommandLine::Action::Run) << r.args[0];
        EXPECT_EQ(cl.zoom, r.zoom) << r.args[0];
    }
    for (std::vector<std::string> bad : {std::vector<std::string>{"--zoom", "7"}, {"--zoom", "x"}, {"--zoom=0"}, {"--zoom"}}) {
        const CommandLine cl = ParseCommandLine(bad);
        EXPECT_EQ(cl.action, CommandLine::Action::Error) << bad.back();
        EXPECT_EQ(cl.error.rfind("--zoom takes 1, 2, 3 or fit", 0), 0u) << cl.error;
        EXPECT_FALSE(cl.errorWithUsage);
    }
}

}  // namespace
}  // namespace vex

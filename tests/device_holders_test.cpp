// Who has a device open, by its device number: a reader counts, the far end
// of the device's own pseudo-terminal pair does not, the dead do not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/device_holders.h"
#include "serial_pty.h"

namespace vex::test {
namespace {

TEST(DeviceHolders, ReadersCountTheLinesFarEndDoesNot) {
    Pty line, other;
    struct stat st;
    ASSERT_EQ(stat(line.name.c_str(), &st), 0);
    const dev_t device = st.st_rdev;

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

}  // namespace
}  // namespace vex::test

// Every name a port is known by, on a fake /dev tree: the links that lead to
// the device, and the lock names another tool given any of them would use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial_device_names.h"
#include "platform/uucp_lock.h"
#include "temp_tree.h"

namespace vex::test {
namespace {

// Two adapters, the links udev would make, one of a user's own, and links
// that must not count: into /proc, dangling, to the other adapter, nested
// below a folder that is not looked in.
class FakeDevTree : public ::testing::Test {
protected:
    void SetUp() override {
        tree.File("dev/ttyUSB0");
        tree.File("dev/ttyUSB1");
        tree.File("dev/pts/3");
        tree.Link("dev/serial/by-id/usb-X-if00", "../../ttyUSB0");
        tree.Link("dev/serial/by-id/usb-Y-if00", "../../ttyUSB1");
        tree.Link("dev/serial/by-path/pci-0:1.0", "../../ttyUSB0");
        tree.Link("dev/gps0", "ttyUSB0");
        tree.Link("dev/chain", "serial/by-id/usb-X-if00");  // a link to a link
        tree.Link("dev/dangling", "ttyUSB9");
        tree.Link("dev/stdin", "/proc/self/fd/0");
        tree.Link("dev/deep/inner", "../ttyUSB0");
        tree.Link("home/board", "../dev/ttyUSB0");
    }
    std::string P(const std::string& rel) const { return rel.empty() ? "" : tree.Path(rel); }
    std::vector<std::string> Aliases(const std::string& given) const {
        return DeviceAliases(P(given), tree.Path("dev"));
    }
    TempTree tree;
};

TEST_F(FakeDevTree, AliasesAreEveryLinkToTheDevice) {
    const std::vector<std::string> udevLinks = {P("dev/serial/by-id/usb-X-if00"), P("dev/serial/by-path/pci-0:1.0"),
                                                P("dev/chain"), P("dev/gps0")};
    EXPECT_EQ(Aliases("dev/ttyUSB0"), udevLinks);

    std::vector<std::string> fromHome = {P("home/board")};
    fromHome.insert(fromHome.end(), udevLinks.begin(), udevLinks.end());
    EXPECT_EQ(Aliases("home/board"), fromHome);

    // The link given is listed once, first.
    EXPECT_EQ(Aliases("dev/gps0"), (std::vector<std::string>{P("dev/gps0"), P("dev/serial/by-id/usb-X-if00"),
                                                             P("dev/serial/by-path/pci-0:1.0"), P("dev/chain")}));

    EXPECT_EQ(Aliases("dev/ttyUSB1"), (std::vector<std::string>{P("dev/serial/by-id/usb-Y-if00")}));
    EXPECT_TRUE(Aliases("dev/pts/3").empty());
    EXPECT_TRUE(Aliases("dev/ttyUSB9").empty());  // nothing there: nothing leads to it
    EXPECT_TRUE(Aliases("dev/dangling").empty());
}

TEST_F(FakeDevTree, LockNamesAreMinicomsForEachAlias) {
    const std::string dev = tree.Path("dev");
    const LockNames board = PortLockNames(P("home/board"), dev);
    EXPECT_EQ(board.held, (std::vector<std::string>{"LCK..ttyUSB0", "LCK..board", "LCK..serial_by-id_usb-X-if00",
                                                    "LCK..serial_by-path_pci-0:1.0", "LCK..chain", "LCK..gps0"}));
    EXPECT_EQ(board.checked, board.held);  // the bare base name is the real name here

    const LockNames pts = PortLockNames(P("dev/pts/3"), dev);
    EXPECT_EQ(pts.held, (std::vector<std::string>{"LCK..pts_3"}));
    EXPECT_EQ(pts.checked, (std::vector<std::string>{"LCK..pts_3", "LCK..3"}));

    // A link whose lock name would be longer than a file name can be.
    const std::string longName(245, 'x');
    tree.Link("dev/serial/by-id/" + longName, "../../ttyUSB1");
    EXPECT_EQ(PortLockNames(P("dev/ttyUSB1"), dev).held,
              (std::vector<std::string>{"LCK..ttyUSB1", "LCK..serial_by-id_usb-Y-if00"}));
}

}  // namespace
}  // namespace vex::test

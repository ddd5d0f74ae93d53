#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/port_list.h"
#include "temp_tree.h"

namespace vex::test {
namespace {

// A machine's tty class and /dev in a temporary folder.
struct FakeMachine {
    FakeMachine() {
        tree.Dir("sys/class/tty");
        tree.Dir("dev");
    }

    // A tty as sysfs shows it: a device link when hardware is behind it, a
    // UART type when serial_core drives it; and its /dev node.
    void Tty(const std::string& name, bool device, const char* type = nullptr, bool node = true) const {
        const std::string dir = "sys/class/tty/" + name;
        tree.Dir(dir);
        if (device) tree.Link(dir + "/device", "../../../0000:00:1f.0");
        if (type) tree.File(dir + "/type", std::string(type) + "\n");
        if (node) tree.File("dev/" + name);
    }
    std::vector<SerialPortEntry> List() const { return ListSerialPorts({tree.Path("sys"), tree.Path("dev")}); }

    TempTree tree;
};

std::vector<std::string> Names(const std::vector<SerialPortEntry>& ports) {
    std::vector<std::string> out;
    for (const SerialPortEntry& e : ports) out.push_back(e.name);
    return out;
}

// Only ports with hardware behind them, in text order ignoring case.
TEST(ListSerialPorts, HardwarePortsOnlySortedAsText) {
    FakeMachine m;
    m.Tty("console", false);
    m.Tty("ptmx", false);
    m.Tty("tty", false);
    for (int i = 0; i < 64; ++i) m.Tty("tty" + std::to_string(i), false);  // virtual consoles
    m.Tty("ttyS0", true, "4");                                             // a 16550A
    for (int i = 1; i < 32; ++i)                                           // empty legacy slots, but for two real ones
        m.Tty("ttyS" + std::to_string(i), true, i == 2 ? "1" : i == 10 ? "4" : "0");
    m.Tty("ttyUSB1", true);
    m.Tty("ttyUSB0", true);
    m.Tty("ttyACM0", true);
    m.Tty("ttyAMA0", true, "84");
    m.Tty("ttymxc1", true, "105");
    m.Tty("ttyO2", true);
    m.Tty("ttySAC0", true, "0");             // a UART slot with nothing found behind it
    m.Tty("rfcomm0", false);                 // bound by hand, no device link of its own
    m.Tty("ttyUSB7", true, nullptr, false);  // no /dev node: could not be opened
    m.Tty("ttyX\x1b[1m", true);

    EXPECT_EQ(Names(m.List()), (std::vector<std::string>{"rfcomm0", "ttyACM0", "ttyAMA0", "ttymxc1", "ttyO2", "ttyS0",
                                                         "ttyS10", "ttyS2", "ttyUSB0", "ttyUSB1"}));
}

// Two adapters of one make tell apart by their stable names; the name
// OpenPort is given stays the kernel's.
TEST(ListSerialPorts, StableNamesLabelTheirPorts) {
    FakeMachine m;
    m.Tty("ttyUSB0", true);
    m.Tty("ttyUSB1", true);
    m.Tty("ttyACM0", true);
    m.Tty("ttyUSB2", true);
    m.Tty("ttyS0", true, "4");
    m.tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB1");
    m.tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9KQ3MZX-if00-port0", "../../ttyUSB0");
    m.tree.Link("dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_7563331313335171F0B1-if00", "../../ttyACM0");
    m.tree.Link("dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB2");
    m.tree.Link("dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "../../ttyUSB0");

    const std::vector<SerialPortEntry> ports = m.List();
    ASSERT_EQ(ports.size(), 5u);
    struct Row {
        const char* name;
        const char* label;
        std::string stablePath;
    } rows[] = {
        {"ttyACM0", "ttyACM0  (Arduino__www.arduino.cc__0043_7563331313335171F0B1)",
         m.tree.Path("dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_7563331313335171F0B1-if00")},
        {"ttyS0", "ttyS0", ""},
        {"ttyUSB0", "ttyUSB0  (FTDI_FT232R_USB_UART_A9KQ3MZX)",
         m.tree.Path("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9KQ3MZX-if00-port0")},
        {"ttyUSB1", "ttyUSB1  (FTDI_FT232R_USB_UART_A50285BI)",
         m.tree.Path("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")},
        // No serial number of its own: the socket it is plugged into.
        {"ttyUSB2", "ttyUSB2  (pci-0000:00:14.0-usb-0:2:1.0-port0)",
         m.tree.Path("dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0")},
    };
    for (size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].name, rows[i].name);
        EXPECT_EQ(ports[i].label, rows[i].label);
        EXPECT_EQ(ports[i].stablePath, rows[i].stablePath);
    }
}

TEST(ListSerialPorts, UnreadableClassGivesNoPorts) {
    TempTree tree;
    tree.File("dev/ttyUSB0");
    EXPECT_TRUE(ListSerialPorts({tree.Path("sys"), tree.Path("dev")}).empty());
    EXPECT_TRUE(ListSerialPorts({"/nonexistent-sysfs", "/dev"}).empty());
}

}  // namespace
}  // namespace vex::test

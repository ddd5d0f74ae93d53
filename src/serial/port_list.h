// The serial ports the connect dialog offers: those with hardware behind
// them, read afresh from sysfs and /dev each time the dialog is about to
// open, so an adapter plugged in meanwhile is listed. GUI thread; keeps
// nothing between calls.
#pragma once

#include <string>
#include <vector>

namespace vex {

struct SerialPortEntry {
    // What OpenPort is given: the kernel's name, "ttyUSB0".
    std::string name;
    // What the dialog shows: the name, and where the system offers a stable
    // name for the device, that too, so two adapters can be told apart:
    // "ttyUSB0  (FTDI_FT232R_USB_UART_A50285BI)".
    std::string label;
    // The stable path naming the same device, "/dev/serial/by-id/usb-...";
    // empty when there is none.
    std::string stablePath;
};

// Where the lists are read from; tests point both at a fake tree.
struct PortRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
};

// USB-serial and ACM adapters, on-board UARTs the kernel knows a type for
// (a UART of type "unknown" is one of the empty legacy ttyS slots), other
// ttys with a device behind them, and Bluetooth RFCOMM ports; each only if
// its /dev node exists. Sorted case-insensitively, as text: ttyS10 before
// ttyS2. Empty when the tty class cannot be read.
std::vector<SerialPortEntry> ListSerialPorts(const PortRoots& roots = {});

}  // namespace vex

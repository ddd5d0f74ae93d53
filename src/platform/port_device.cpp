/*
 * Sends port calls to the network or the local device and notes that choice per thread, so
 * LastError, FailureText and OpenNote ask the device this thread used last.
 */
#include "platform/port_device.h"

#include "base/port_address.h"

namespace vex {

namespace {

// Which device failed last on this thread: LastError and FailureText ask it.
thread_local SerialDevice* tLast = nullptr;

}  // namespace

SerialDevice& PortDevice::Last(SerialDevice& d) {
    tLast = &d;
    return d;
}

SerialDevice& PortDevice::For(Handle fd) { return Last(net_.Owns(fd) ? static_cast<SerialDevice&>(net_) : local_); }

SerialDevice::Handle PortDevice::Open(const std::string& path) {
    return Last(IsNetworkPortName(path) ? static_cast<SerialDevice&>(net_) : local_).Open(path);
}

int PortDevice::LastError() { return tLast ? tLast->LastError() : 0; }

std::string PortDevice::FailureText() { return tLast ? tLast->FailureText() : std::string(); }

std::string PortDevice::OpenNote() { return tLast ? tLast->OpenNote() : std::string(); }

// Leaves tLast alone, so asking for the holder between a failed Open and LastError does not change
// whose error is read.
std::string PortDevice::DescribeHolder(const std::string& path) {
    return IsNetworkPortName(path) ? std::string() : local_.DescribeHolder(path);
}

}  // namespace vex

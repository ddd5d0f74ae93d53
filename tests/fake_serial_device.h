// A serial device that records what is written and can be told to fail.
#pragma once

#include <string>

#include "platform/serial_device.h"

namespace vex::test {

// Apart from a write while failWrites is set, each call reports success. The Handle argument is
// ignored, so writes through different handles land in the same log.
class FakeSerialDevice final : public SerialDevice {
public:
    Handle CreateFile(const std::string&) override { return 3; }
    bool SetupComm(Handle) override { return true; }
    bool GetCommState(Handle, LineSettings&) override { return true; }
    bool BuildCommDCB(const std::string&, LineSettings&) override { return true; }
    bool SetCommState(Handle, const LineSettings&) override { return true; }
    bool SetCommTimeouts(Handle) override { return true; }
    bool ClearCommError(Handle, uint32_t& waiting) override {
        waiting = 0;
        return true;
    }
    // A successful read of zero bytes: the buffer is left untouched, so a caller must go by got.
    bool ReadFile(Handle, uint8_t*, uint32_t, uint32_t& got) override {
        got = 0;
        return true;
    }
    // A refused write reports zero bytes and leaves sent as it was. An accepted one takes all
    // count bytes, zero bytes included.
    bool WriteFile(Handle, const uint8_t* bytes, uint32_t count, uint32_t& written) override {
        if (failWrites) {
            written = 0;
            return false;
        }
        sent.append(reinterpret_cast<const char*>(bytes), count);
        written = count;
        return true;
    }
    void CloseHandle(Handle) override { ++closes; }
    // Returns whatever lastError holds, whether or not a call has just failed.
    int GetLastError() override { return lastError; }
    std::string FormatMessage(int) override { return "fake failure"; }
    bool SetCommBreak(Handle) override { return true; }
    bool ClearCommBreak(Handle) override { return true; }

    std::string sent;
    bool failWrites = false;
    int lastError = 5;
    int closes = 0;
};

}  // namespace vex::test

// A serial device that accepts every write and keeps the bytes: the port of
// the replay tool, which has no line but must show what would be sent.
#pragma once

#include <string>

#include "seams/serial_device.h"

namespace vex {

class RecordingSerialDevice : public SerialDevice {
public:
    Handle Open(const std::string&) override { return 3; }
    bool CheckOpen(Handle) override { return true; }
    bool GetLineSettings(Handle, LineSettings&) override { return true; }
    bool Configure(Handle, const LineSettings&) override { return true; }
    bool SetNonBlocking(Handle) override { return true; }
    int64_t QueuedBytes(Handle) override { return 0; }
    int64_t Read(Handle, uint8_t*, uint32_t) override { return 0; }
    int64_t Write(Handle, const uint8_t* bytes, uint32_t count) override {
        sent.append(reinterpret_cast<const char*>(bytes), count);
        return count;
    }
    void Close(Handle) override {}
    int LastError() override { return 0; }
    std::string ErrorText(int) override { return {}; }
    bool SetBreak(Handle, bool) override { return true; }

    std::string sent;
};

}  // namespace vex

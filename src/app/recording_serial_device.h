// A serial device that accepts every write and keeps the bytes: the port of
// the replay tool, which has no line but must show what would be sent.
#pragma once

#include <string>

#include "seams/serial_device.h"

namespace vex {

class RecordingSerialDevice : public SerialDevice {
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
    bool ReadFile(Handle, uint8_t*, uint32_t, uint32_t& got) override {
        got = 0;
        return true;
    }
    bool WriteFile(Handle, const uint8_t* bytes, uint32_t count, uint32_t& written) override {
        sent.append(reinterpret_cast<const char*>(bytes), count);
        written = count;
        return true;
    }
    void CloseHandle(Handle) override {}
    int GetLastError() override { return 0; }
    std::string FormatMessage(int) override { return {}; }
    bool SetCommBreak(Handle) override { return true; }
    bool ClearCommBreak(Handle) override { return true; }

    std::string sent;
};

}  // namespace vex

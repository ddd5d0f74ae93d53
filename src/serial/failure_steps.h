// The step words of the serial failure texts ("Serial I/O error: <step>
// failed ..."). A user knows a failure by these words (the README and the
// manual quote them), so they stay as they are although the device calls
// have other names; each names the call it stands for.
#pragma once

#include <string_view>

namespace vex {

inline constexpr std::string_view kOpenStepName = "CreateFile";              // SerialDevice::Open
inline constexpr std::string_view kCheckOpenStepName = "SetupComm";          // SerialDevice::CheckOpen
inline constexpr std::string_view kGetSettingsStepName = "GetCommState";     // SerialDevice::GetLineSettings
inline constexpr std::string_view kParseSettingsStepName = "BuildCommDCB";   // LineSettingsRefusal, before Configure
inline constexpr std::string_view kConfigureStepName = "SetCommState";       // SerialDevice::Configure
inline constexpr std::string_view kNonBlockingStepName = "SetCommTimeouts";  // SerialDevice::SetNonBlocking
inline constexpr std::string_view kQueuedBytesStepName = "ClearCommError";   // SerialDevice::QueuedBytes
inline constexpr std::string_view kReadStepName = "ReadFile";                // SerialDevice::Read
inline constexpr std::string_view kWriteStepName = "WriteFile";              // SerialDevice::Write

}  // namespace vex

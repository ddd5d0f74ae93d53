// The per-user settings: named values that are either 32-bit integers or
// strings, and a reader can tell the two apart. GUI thread; every access
// reads or writes the store afresh, so no state is kept between accesses.
// Failures are answered, never thrown: a caller skips what it cannot read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vex {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Empty when the value is missing, unreadable or of the other type.
    virtual std::optional<int32_t> ReadInteger(const std::string& name) = 0;
    virtual std::optional<std::string> ReadString(const std::string& name) = 0;
    // False when the value could not be stored; the other values survive.
    virtual bool WriteInteger(const std::string& name, int32_t value) = 0;
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
};

// Nothing is kept: every read finds nothing, every write fails.
class NoSettings final : public SettingsStore {
public:
    std::optional<int32_t> ReadInteger(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ReadString(const std::string&) override { return std::nullopt; }
    bool WriteInteger(const std::string&, int32_t) override { return false; }
    bool WriteString(const std::string&, const std::string&) override { return false; }
};

}  // namespace vex

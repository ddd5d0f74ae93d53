// A window under test reads and writes its settings in a folder of the
// test's own, removed afterwards, never in the user's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vex::test {

struct IsolatedSettings {
    IsolatedSettings() {
        char tmpl[] = "/tmp/vexlume-settings.XXXXXX";
        if (const char* made = mkdtemp(tmpl)) dir = made;
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~IsolatedSettings() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;
    std::string dir;
};

}  // namespace vex::test

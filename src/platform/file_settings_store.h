// The per-user settings in a text file a person can read and edit, in the
// registry-export layout:
//
//     REGEDIT4
//
//     [HKEY_CURRENT_USER\Software\Orbanek\Vexlume]
//     "FontSize"=dword:0000000c
//     "CommPort"="ttyUSB0:115200"
//
// Integers are dword values and strings are quoted, so a reader tells the
// two apart. Every access opens the file afresh. A write changes only the
// value's own line: comments, other sections and other values stay as they
// were. A file that is there but cannot be read is never replaced (its
// values would be lost); the write fails and says so once on standard
// error. The file may be a link of the user's own into their own files under
// their home folder: it is followed, and the target is replaced, so the link
// stays. Any other link is not followed, said once; root's link is never
// followed into /etc, /usr, /var, /boot, /proc, /sys or /dev. A write
// replaces the file atomically (a temporary file beside it, flushed, then renamed) under a
// lock, so neither a crash, a full disk nor a second copy of the program
// writing at the same moment leaves a half-written or mixed file or loses
// the other values. GUI thread.
//
// A store may stand for a subkey of the program's key instead (a profile:
// "Profiles\\lab-esp32" is the section
// [HKEY_CURRENT_USER\Software\Orbanek\Vexlume\Profiles\lab-esp32]); it
// reads and writes only that section of the same file, by the same rules.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "seams/settings_store.h"

namespace vex {

class FileSettingsStore final : public SettingsStore {
public:
    // The file of the current user: $XDG_CONFIG_HOME/vexlume/settings.reg,
    // by default ~/.config/vexlume/settings.reg.
    static std::string DefaultPath();

    // warnings: where the one line about a file that is not replaced goes
    // (null: nowhere).
    // subkey: the section's path under the program's key; empty for the key itself.
    explicit FileSettingsStore(std::string path = DefaultPath(), std::FILE* warnings = stderr, std::string subkey = {})
        : path_(std::move(path)), warnings_(warnings), subkey_(std::move(subkey)) {}

    const std::string& Path() const { return path_; }
    // The names of the keys right under the subkey parent of the program's
    // key, in the file's order: the profiles under "Profiles".
    std::vector<std::string> Subkeys(const std::string& parent) const;
    static std::vector<std::string> SubkeyNames(const std::string& text, const std::string& parent);

    std::optional<int32_t> ReadInteger(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteString(const std::string& name, const std::string& value) override;

    using Value = std::variant<int32_t, std::string>;
    using Values = std::map<std::string, Value>;
    // The values of the key (or its subkey) in a file's text; lines that
    // are not values of that section are skipped.
    static Values Parse(const std::string& text, const std::string& subkey = {});
    static std::string Format(const Values& values, const std::string& subkey = {});
    // The values of every key right under the subkey parent, by the key's
    // name, in one pass over the text.
    static std::map<std::string, Values> ParseSubkeys(const std::string& text, const std::string& parent);
    // The file's text as ReadText gives it; false when there is none to read.
    bool ReadAll(std::string& text) const { return ReadText(text); }
    // The file's text with one value set: its line replaced, or added to the
    // section (and the section added) where it has none; nothing else changes.
    static std::string SetValue(const std::string& text, const std::string& name, const Value& value,
                                const std::string& subkey = {});

    // Files larger than this are not settings; they read as empty (and are
    // never replaced). A thousand profiles with their macros fit well inside.
    static constexpr size_t kMaxFileBytes = 8 << 20;

private:
    bool Write(const std::string& name, Value value);
    // The file to read and replace: the path, or the target of a link that
    // may be followed; nothing for a link that may not.
    std::optional<std::string> Target() const;
    // False when there is no file to read or it cannot be read.
    bool ReadText(std::string& text) const;
    // The one line on the warnings stream; reads say it too (a link refused).
    void RefuseOnce(const std::string& why) const;

    std::string path_;
    std::FILE* warnings_;
    std::string subkey_;
    mutable bool warned_ = false;
};

}  // namespace vex

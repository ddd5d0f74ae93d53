/*
 * Checks profile names, lists the profiles of a settings file and overlays one profile's section
 * on the main section. A read tries the profile first and falls back to the main section, while a
 * write goes to one of the two, chosen by the value's entry in kProfileValues. Saving a profile
 * copies the session's values through the same table, so a new entry there takes part in both
 * without a change here.
 */
#include "session/setup/profiles.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/file_settings_store.h"

namespace vex {

namespace {

// Explicit ASCII ranges, so the answer does not depend on the locale and every byte of an accented
// letter is refused.
bool ProfileNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

constexpr char kDtrAtOpen[] = "DtrAtOpen";
constexpr char kRtsAtOpen[] = "RtsAtOpen";

}  // namespace

bool IsProfileName(std::string_view name) { return ProfileNameProblem(name).empty(); }

// The first problem found is the one told: a name of 70 characters with a space in it is reported
// as too long, not for the space. IsProfileName relies on the empty result for a good name.
std::string ProfileNameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    if (name.size() > kMaxProfileNameLength)
        return "is longer than " + std::to_string(kMaxProfileNameLength) + " characters";
    if (!std::all_of(name.begin(), name.end(), ProfileNameChar))
        return "may hold only letters, digits, '.', '_' and '-'";
    return {};
}

const ProfileValue* FindProfileValue(std::string_view name) {
    for (const ProfileValue& v : kProfileValues)
        if (name == v.name) return &v;
    return nullptr;
}

std::optional<int32_t> ProfileSettings::ReadInteger(const std::string& name) {
    // A profile's value of the wrong type is skipped, as a reader skips any.
    if (std::optional<int32_t> v = profile_->ReadInteger(name)) return v;
    return main_->ReadInteger(name);
}

// An empty string in the profile counts as a value and hides the main section's; only a missing
// one falls through.
std::optional<std::string> ProfileSettings::ReadString(const std::string& name) {
    if (std::optional<std::string> v = profile_->ReadString(name)) return v;
    return main_->ReadString(name);
}

// A name outside the table goes to the main section, as does one whose followsSession is false. So
// Zoom is written to the profile, but TraceWidth and CommPort to the main section.
SettingsStore& ProfileSettings::WriterOf(const std::string& name) {
    const ProfileValue* v = FindProfileValue(name);
    return v && v->followsSession ? *profile_ : *main_;
}

bool ProfileSettings::WriteInteger(const std::string& name, int32_t value) {
    return WriterOf(name).WriteInteger(name, value);
}

bool ProfileSettings::WriteString(const std::string& name, const std::string& value) {
    return WriterOf(name).WriteString(name, value);
}

bool SaveProfileValues(SettingsStore& from, SettingsStore& to, const std::string& connection, ProfileLine line) {
    bool ok = to.WriteString("CommPort", connection);
    if (line.dtr) ok = to.WriteString(kDtrAtOpen, *line.dtr ? "on" : "off") && ok;
    if (line.rts) ok = to.WriteString(kRtsAtOpen, *line.rts ? "on" : "off") && ok;
    for (const ProfileValue& v : kProfileValues) {
        const std::string name = v.name;
        // These were written above from the open line, and copying the stored word would overwrite
        // them. With line.dtr empty, a stored "pulse" is copied as it stands.
        if (name == "CommPort" || (name == kDtrAtOpen && line.dtr) || (name == kRtsAtOpen && line.rts)) continue;
        // Each value keeps its type; one the session does not have is left
        // out, so the profile takes the main section's when it is opened.
        if (const std::optional<int32_t> i = from.ReadInteger(name))
            ok = to.WriteInteger(name, *i) && ok;
        else if (const std::optional<std::string> s = from.ReadString(name))
            ok = to.WriteString(name, *s) && ok;
    }
    return ok;
}

// The words are matched exactly, so "On" gives Keep like any unknown word.
DtrChoice DtrAtOpenFromSettings(SettingsStore& store) {
    const std::optional<std::string> w = store.ReadString(kDtrAtOpen);
    if (!w) return DtrChoice::Keep;
    if (*w == "on") return DtrChoice::On;
    if (*w == "off") return DtrChoice::Off;
    if (*w == "pulse") return DtrChoice::Pulse;
    return DtrChoice::Keep;
}

// "pulse" is a word for DTR only; here it gives Keep.
RtsChoice RtsAtOpenFromSettings(SettingsStore& store) {
    const std::optional<std::string> w = store.ReadString(kRtsAtOpen);
    if (w && *w == "on") return RtsChoice::On;
    if (w && *w == "off") return RtsChoice::Off;
    return RtsChoice::Keep;
}

std::string ProfileSubkey(const std::string& name) { return std::string(kProfilesKey) + "\\" + name; }

std::vector<ProfileEntry> ListProfiles(const std::string& settingsPath) {
    std::string text;
    if (!FileSettingsStore(settingsPath, nullptr).ReadAll(text)) return {};
    // Parsed once into a map, so finding each profile's connection text needs no further read of
    // the file.
    const std::map<std::string, FileSettingsStore::Values> sections =
        FileSettingsStore::ParseSubkeys(text, kProfilesKey);
    std::vector<ProfileEntry> out;
    for (std::string& name : FileSettingsStore::SubkeyNames(text, kProfilesKey)) {
        if (!IsProfileName(name)) continue;
        // The name is moved into the entry, so from here on only e.name may be used.
        ProfileEntry e{std::move(name), {}};
        if (auto it = sections.find(e.name); it != sections.end()) {
            // A CommPort stored as an integer is passed over and leaves the connection text empty,
            // but the profile is still listed.
            if (auto v = it->second.find("CommPort"); v != it->second.end())
                if (const std::string* s = std::get_if<std::string>(&v->second)) e.connection = *s;
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::string> ProfileNames(const std::vector<ProfileEntry>& entries) {
    std::vector<std::string> names;
    for (const ProfileEntry& e : entries) names.push_back(e.name);
    return names;
}

std::unique_ptr<SettingsStore> ProfileSection(const std::string& settingsPath, const std::string& name) {
    return std::make_unique<FileSettingsStore>(settingsPath, stderr, ProfileSubkey(name));
}

// Both stores work on the same file: one bound to the profile's subkey, the other to the store's
// default section.
std::unique_ptr<ProfileSettings> OpenProfile(const std::string& settingsPath, const std::string& name) {
    return std::make_unique<ProfileSettings>(name, ProfileSection(settingsPath, name),
                                             std::make_unique<FileSettingsStore>(settingsPath));
}

std::string UnknownProfileText(const std::string& name, const std::vector<std::string>& profiles) {
    std::string text = "no profile '" + name + "'";
    if (profiles.empty()) return text + "; there are none yet (save one from the connect dialog)";
    text += "; the profiles are: ";
    for (size_t i = 0; i < profiles.size(); ++i) text += (i ? ", " : "") + profiles[i];
    return text;
}

}  // namespace vex

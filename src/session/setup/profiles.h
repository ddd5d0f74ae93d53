// Named profiles: `vexlume @lab-esp32` runs with the settings of one board.
// A profile is a section of the same settings file, under the program's key
// ([...\Vexlume\Profiles\lab-esp32]), holding values by the same names as
// the main section. While a profile is open it is an overlay: a value is
// read from the profile's section first, then from the main section, so
// every setting the program reads, today's and any added later, can be a
// profile value without this code knowing it.
//
// A change made while a profile is open goes into the profile when the value
// is one of kProfileValues (the font, the zoom, a macro...), into the main
// section otherwise (the trace window's size). The connection text a connect
// writes is the exception: it is the last connection of the program, in the
// main section, so a profile keeps its port until it is saved again.
// GUI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/settings_store.h"
#include "serial/line_control.h"

namespace vex {

// The subkey of the program's key that holds the profiles.
inline constexpr char kProfilesKey[] = "Profiles";
inline constexpr size_t kMaxProfileNameLength = 64;

// A name a profile may have: 1..64 letters, digits, '.', '_' and '-', so it
// is safe as a key name, on a command line and in a file name.
bool IsProfileName(std::string_view name);
// What is wrong with a name, in words that follow it; empty when nothing is.
std::string ProfileNameProblem(std::string_view name);

// One value a profile holds.
struct ProfileValue {
    const char* name;
    // Changed in the profile while it is open; false: only "save as
    // profile" writes it there.
    bool followsSession;
};

// The values "save the current connection as a profile" writes, and those
// a change while a profile is open writes into it. README lists the same.
inline constexpr ProfileValue kProfileValues[] = {
    {"CommPort", false},  // the connection text: port or address, baud, framing, flow
    {"DtrAtOpen", true},  // "on", "off" or "pulse": DTR right after the port opens
    {"RtsAtOpen", true},  // "on" or "off"
    {"FontSize", true},
    {"FontInfo", true},  // the font
    {"Zoom", true},
    {"DefaultFG", true},
    {"DimOption", true},  // the text colour and the dim mode
    {"LocalEcho", true},
    {"EnterSends", true},
    {"MapIn", true},  // local echo and the line-end maps
    {"ReconnectSeconds", true},
    {"ConnectTimeoutSeconds", true},  // the port's loss and a network port's connect
    {"PasteWindow", true},
    {"PasteCharDelay", true},
    {"PasteLineDelay", true},  // the paste's echo window, fixed delays
    {"ListCommand", true},
    {"ListingCrLf", true},  // the board's list command and the saved listing's line ends
    {"Macro1", true},
    {"Macro2", true},
    {"Macro3", true},
    {"Macro4", true},
    {"Macro5", true},
    {"Macro6", true},
    {"Macro7", true},
    {"Macro8", true},
    {"Macro9", true},
    {"Macro10", true},
    {"Macro11", true},
    {"Macro12", true},
};
const ProfileValue* FindProfileValue(std::string_view name);

// The overlay: reads the profile, then the main section; writes as above.
class ProfileSettings final : public SettingsStore {
public:
    ProfileSettings(std::string name, std::unique_ptr<SettingsStore> profile, std::unique_ptr<SettingsStore> main)
        : name_(std::move(name)), profile_(std::move(profile)), main_(std::move(main)) {}

    const std::string& Name() const { return name_; }
    SettingsStore& Profile() { return *profile_; }
    SettingsStore& Main() { return *main_; }

    std::optional<int32_t> ReadInteger(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteString(const std::string& name, const std::string& value) override;

private:
    SettingsStore& WriterOf(const std::string& name);

    std::string name_;
    std::unique_ptr<SettingsStore> profile_;
    std::unique_ptr<SettingsStore> main_;
};

// "save the current connection as a profile": into `to` (the profile's own
// section) the connection text, the DTR/RTS choices when given, and every
// other profile value `from` holds (the session's settings, through its
// overlay). False when a value could not be written.
struct ProfileLine {
    std::optional<bool> dtr;  // as set on the open line; empty offline
    std::optional<bool> rts;
};
bool SaveProfileValues(SettingsStore& from, SettingsStore& to, const std::string& connection, ProfileLine line = {});

// DtrAtOpen and RtsAtOpen as the command line's choices; Keep where a value
// is missing or not one of the words.
DtrChoice DtrAtOpenFromSettings(SettingsStore& store);
RtsChoice RtsAtOpenFromSettings(SettingsStore& store);

// The settings file's profiles, in its order, with their connection texts
// (empty where a profile has none); names that are not profile names (a hand
// edit) are left out. Two passes over the file, however many profiles.
struct ProfileEntry {
    std::string name;
    std::string connection;
};
std::vector<ProfileEntry> ListProfiles(const std::string& settingsPath);
std::vector<std::string> ProfileNames(const std::vector<ProfileEntry>& entries);
// The profile's subkey under the program's key: "Profiles\<name>".
std::string ProfileSubkey(const std::string& name);
// The overlay over the settings file for a profile that may not exist yet.
std::unique_ptr<ProfileSettings> OpenProfile(const std::string& settingsPath, const std::string& name);
// The profile's own section alone (to save a new one into).
std::unique_ptr<SettingsStore> ProfileSection(const std::string& settingsPath, const std::string& name);

// "no profile 'x'; the profiles are: a, b" (or that there are none, and how
// to make one): the line for a name that is not there.
std::string UnknownProfileText(const std::string& name, const std::vector<std::string>& profiles);

}  // namespace vex

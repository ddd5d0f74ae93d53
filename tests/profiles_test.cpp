// Named profiles: sections of the settings file read over the main one, the
// values a session writes into them, saving one, and listing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "doubles/recording_seams.h"
#include "param_name.h"
#include "platform/file_settings_store.h"
#include "session/setup/profiles.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

struct TempFile {
    TempFile() {
        char tmpl[] = "/tmp/vexlume-profiles.XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/settings.reg";
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string dir, path;
};

const std::string kFile =
    "REGEDIT4\r\n"
    "; my boards\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]\r\n"
    "\"CommPort\"=\"ttyUSB0:38400\"\r\n"
    "\"Zoom\"=dword:00000001\r\n"
    "\"TraceWidth\"=dword:00000200\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume\\Profiles\\lab-esp32]\r\n"
    "\"CommPort\"=\"/dev/serial/by-id/usb-Espressif-if00:115200,8N1,rtscts\"\r\n"
    "\"Zoom\"=dword:00000002\r\n"
    "\"Other\"=\"kept\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume\\Profiles\\lab-esp32\\Deeper]\r\n"
    "\"CommPort\"=\"not a profile\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
    "\"Zoom\"=dword:00000003\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume\\Profiles\\bench]\r\n";

// The file as it was with one line replaced: a write never touches another.
std::string WithLine(const std::string& from, const std::string& to) {
    std::string text = kFile;
    const size_t at = text.find(from);
    return text.replace(at, from.size(), to);
}

TEST(Profiles, OverlayReadsTheProfileFirstAndWritesOnlyItsOwnLine) {
    TempFile f;
    f.Write(kFile);
    std::unique_ptr<ProfileSettings> s = OpenProfile(f.path, "lab-esp32");
    EXPECT_EQ(s->ReadInteger("Zoom"), 2);
    EXPECT_EQ(s->ReadString("CommPort"), "/dev/serial/by-id/usb-Espressif-if00:115200,8N1,rtscts");
    EXPECT_EQ(s->ReadInteger("TraceWidth"), 512);  // only in the main section
    EXPECT_EQ(s->ReadString("Other"), "kept");     // a value this code does not know
    EXPECT_FALSE(s->ReadInteger("FontSize"));

    // A profile value goes into the profile, where it is.
    ASSERT_TRUE(s->WriteInteger("Zoom", 3));
    EXPECT_EQ(f.Read(), WithLine("\"Zoom\"=dword:00000002", "\"Zoom\"=dword:00000003"));
    // Others (the trace window's size) and the last connection go to the main section.
    f.Write(kFile);
    ASSERT_TRUE(s->WriteInteger("TraceWidth", 640));
    EXPECT_EQ(f.Read(), WithLine("\"TraceWidth\"=dword:00000200", "\"TraceWidth\"=dword:00000280"));
    f.Write(kFile);
    ASSERT_TRUE(s->WriteString("CommPort", "ttyACM0:9600"));
    EXPECT_EQ(f.Read(), WithLine("\"CommPort\"=\"ttyUSB0:38400\"", "\"CommPort\"=\"ttyACM0:9600\""));
    // A new profile value joins the profile's section, nowhere else.
    f.Write(kFile);
    ASSERT_TRUE(s->WriteString("Macro3", "RUN\\r"));
    EXPECT_EQ(f.Read(), WithLine("\"Other\"=\"kept\"\r\n", "\"Other\"=\"kept\"\r\n\"Macro3\"=\"RUN\\\\r\"\r\n"));
    EXPECT_EQ(FileSettingsStore(f.path).ReadString("Macro3"), std::nullopt);
}

TEST(Profiles, AProfileSavedIntoAFileThatCannotBeReadLeavesItAlone) {
    TempFile f;
    // Too large to be settings: read as nothing, and never replaced.
    const std::string tooLarge = kFile + std::string(FileSettingsStore::kMaxFileBytes, ';');
    f.Write(tooLarge);
    std::unique_ptr<SettingsStore> section = ProfileSection(f.path, "new");
    MemorySettings session;
    EXPECT_FALSE(SaveProfileValues(session, *section, "ttyS0:9600"));
    EXPECT_TRUE(f.Read() == tooLarge);
    EXPECT_TRUE(ListProfiles(f.path).empty());
}

// "save as profile" into a real file: a section of its own after what was
// there, which stays byte for byte; the new profile is listed and opens.
TEST(Profiles, ANewProfileIsAddedAfterTheRestOfTheFile) {
    TempFile f;
    f.Write(kFile);
    std::unique_ptr<ProfileSettings> session = OpenProfile(f.path, "lab-esp32");
    std::unique_ptr<SettingsStore> section = ProfileSection(f.path, "copy");
    ASSERT_TRUE(SaveProfileValues(*session, *section, "ttyACM0:9600", {.dtr = true, .rts = false}));
    const std::string after = f.Read();
    ASSERT_EQ(after.compare(0, kFile.size(), kFile), 0) << after;
    EXPECT_NE(
        after.find(
            "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume\\Profiles\\copy]\r\n\"CommPort\"=\"ttyACM0:9600\"\r\n",
            kFile.size()),
        std::string::npos)
        << after;
    std::unique_ptr<ProfileSettings> copy = OpenProfile(f.path, "copy");
    EXPECT_EQ(copy->ReadInteger("Zoom"), 2);  // the session's, from lab-esp32
    EXPECT_EQ(copy->ReadString("DtrAtOpen"), "on");
    EXPECT_EQ(copy->ReadString("Other"), std::nullopt) << "only the table's values are saved";
    EXPECT_EQ(ListProfiles(f.path).back().name, "copy");
}

TEST(Profiles, ListedInTheFilesOrderWithTheirPorts) {
    TempFile f;
    EXPECT_TRUE(ListProfiles(f.path).empty());  // no file
    f.Write(kFile + "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume\\Profiles\\bad name]\r\n");
    const std::vector<ProfileEntry> list = ListProfiles(f.path);
    ASSERT_EQ(list.size(), 2u);  // not the deeper key, not the hand-made bad name
    EXPECT_EQ(list[0].name, "lab-esp32");
    EXPECT_EQ(list[0].connection, "/dev/serial/by-id/usb-Espressif-if00:115200,8N1,rtscts");
    EXPECT_EQ(list[1].name, "bench");
    EXPECT_EQ(list[1].connection, "");
    EXPECT_EQ(UnknownProfileText("lab", ProfileNames(list)), "no profile 'lab'; the profiles are: lab-esp32, bench");
    EXPECT_NE(UnknownProfileText("lab", {}).find("there are none yet"), std::string::npos);
}

// Each value into the profile (or not) by the table; the session's values
// keep their types; one the session does not have is left out.
TEST(Profiles, SavingTakesTheConnectionAndTheSessionsProfileValues) {
    MemorySettings session, profile;
    session.values = {{"FontSize", -1},
                      {"FontInfo", std::string("\"DejaVu Sans Mono\", 0, 11, 9")},
                      {"Zoom", 2},
                      {"Macro1", std::string("RUN\\r")},
                      {"TraceWidth", 700},
                      {"CommPort", std::string("old:9600")},
                      {"DtrAtOpen", std::string("pulse")}};
    ASSERT_TRUE(SaveProfileValues(session, profile, "ttyUSB1:115200,7E1", {.dtr = std::nullopt, .rts = false}));
    const decltype(profile.values) expected = {
        {"CommPort", std::string("ttyUSB1:115200,7E1")},
        {"FontSize", -1},
        {"FontInfo", std::string("\"DejaVu Sans Mono\", 0, 11, 9")},
        {"Zoom", 2},
        {"Macro1", std::string("RUN\\r")},
        {"DtrAtOpen", std::string("pulse")},  // offline: as the session had it
        {"RtsAtOpen", std::string("off")},    // as the line is set now
    };
    EXPECT_EQ(profile.values, expected);
}

TEST(Profiles, LineChoicesAtOpen) {
    MemorySettings s;
    EXPECT_EQ(DtrAtOpenFromSettings(s), DtrChoice::Keep);
    s.values = {{"DtrAtOpen", std::string("pulse")}, {"RtsAtOpen", std::string("off")}};
    EXPECT_EQ(DtrAtOpenFromSettings(s), DtrChoice::Pulse);
    EXPECT_EQ(RtsAtOpenFromSettings(s), RtsChoice::Off);
    s.values = {{"DtrAtOpen", std::string("sometimes")}, {"RtsAtOpen", 1}};
    EXPECT_EQ(DtrAtOpenFromSettings(s), DtrChoice::Keep);
    EXPECT_EQ(RtsAtOpenFromSettings(s), RtsChoice::Keep);
}

struct NameCase {
    const char* name;
    bool ok;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class ProfileName : public ::testing::TestWithParam<NameCase> {};
TEST_P(ProfileName, IsAcceptedOrSaysWhy) {
    EXPECT_EQ(IsProfileName(GetParam().name), GetParam().ok);
    EXPECT_EQ(ProfileNameProblem(GetParam().name).empty(), GetParam().ok);
}
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileName,
    ::testing::Values(NameCase{"lab-esp32", true}, NameCase{"a.b_C-9", true}, NameCase{"", false},
                      NameCase{"two words", false}, NameCase{"a\\b", false}, NameCase{"lab]", false},
                      NameCase{"caf\xc3\xa9", false},
                      NameCase{"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false}),
    [](const auto& row) { return ParamName(std::string(row.param.name) + (row.param.ok ? " ok" : " refused")); });

}  // namespace
}  // namespace vex::test

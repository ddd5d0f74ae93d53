// The settings: the file store's format and its safety, and the start-up
// read's rules for each value.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/terminal_types.h"
#include "doubles/recording_seams.h"
#include "gui_app.h"
#include "model/screen_state.h"
#include "platform/file_settings_store.h"
#include "session/setup/settings.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// A new folder for each test. File() lies one folder deeper, in a vexlume folder the constructor
// does not make, so a test can see whether the store itself creates it.
struct TempDir {
    TempDir() {
        // mkdtemp writes the generated name over the X's, so the template is a writable array. The
        // result points into that array and is copied into path before the array goes out of
        // scope.
        char tmpl[] = "/tmp/vexlume-settings.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        // The error_code overloads report failure through ec instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::string File() const { return path + "/vexlume/settings.reg"; }
    std::string path;
};

// Replaces the whole file. The parent folder is made first because ofstream does not create
// folders, and the stream is a temporary, so the text is flushed and closed before the caller's
// next statement reads the file.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileSettingsStore, ReadingCreatesNothing) {
    TempDir dir;
    FileSettingsStore store(dir.File());
    // The reads return optionals, so these checks ask whether a value is present at all; a stored
    // 0 would count as present and fail them.
    EXPECT_FALSE(store.ReadInteger("FontSize"));
    EXPECT_FALSE(store.ReadString("CommPort"));
    EXPECT_FALSE(fs::exists(dir.path + "/vexlume"));
}

TEST(FileSettingsStore, TypesAndTextsRoundTrip) {
    TempDir dir;
    FileSettingsStore store(dir.File());
    ASSERT_TRUE(store.WriteInteger("FontSize", -1));
    // The text holds quotes, a backslash and commas, the characters most likely to be mangled when
    // a string is itself stored between quotes.
    ASSERT_TRUE(store.WriteString("FontInfo", "\"Deja Vu, \\Sans\", 0, 11, 9"));
    ASSERT_TRUE(store.WriteInteger("DimOption", 2));
    EXPECT_EQ(store.ReadInteger("FontSize"), -1);
    EXPECT_EQ(store.ReadString("FontInfo"), "\"Deja Vu, \\Sans\", 0, 11, 9");
    // The reader tells the types apart.
    EXPECT_FALSE(store.ReadString("FontSize"));
    EXPECT_FALSE(store.ReadInteger("FontInfo"));
    // A write replaces a value whatever its type, and keeps the others.
    ASSERT_TRUE(store.WriteString("DimOption", "two"));
    EXPECT_EQ(store.ReadString("DimOption"), "two");
    EXPECT_EQ(store.ReadInteger("FontSize"), -1);
    std::ifstream in(dir.File());
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]"), std::string::npos);
    // A negative integer is stored as its 32-bit two's complement pattern, so -1 becomes ffffffff.
    EXPECT_NE(text.find("\"FontSize\"=dword:ffffffff"), std::string::npos);
}

TEST(FileSettingsStore, BadFilesReadAsNothingAndAreRepairedByAWrite) {
    TempDir dir;
    FileSettingsStore store(dir.File());
    // The truncated case below drops the last 12 characters of this text: the newline, the eight
    // digits and three more. The value's line then ends at "=dwo", with no number to read.
    const std::string good =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]\n\"DefaultFG\"=dword:00000003\n";
    // The flag readable says whether DefaultFG can still be found. The garbage text is built with
    // an explicit length because it starts with a zero byte, which would otherwise end the string
    // at once. In the unterminated case only the last line is bad, so the value above it still
    // counts.
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    } cases[] = {
        {"garbage", std::string("\x00\xff\x10garbage\n\"DefaultFG\"=dword:zz\n", 28), false},
        {"truncated", good.substr(0, good.size() - 12), false},
        {"other key", "[HKEY_CURRENT_USER\\Software\\Other]\n\"DefaultFG\"=dword:00000003\n", false},
        {"unterminated string", good + "\"CommPort\"=\"ttyS0\n", true},
        {"good, CR LF",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]\r\n\"DefaultFG\"=dword:00000003\r\n", true},
    };
    // One store serves all the cases while the file is swapped beneath it, so the expectations
    // hold only if each read looks at the file as it is now. The write at the end of a round must
    // also give a file that reads back, whatever was there before.
    for (const Case& c : cases) {
        WriteText(dir.File(), c.text);
        EXPECT_EQ(store.ReadInteger("DefaultFG").has_value(), c.readable) << c.what;
        EXPECT_FALSE(store.ReadString("CommPort")) << c.what;
        ASSERT_TRUE(store.WriteInteger("DimOption", 1)) << c.what;
        EXPECT_EQ(store.ReadInteger("DimOption"), 1) << c.what;
    }
    // A folder where the file should be: nothing read, nothing written.
    fs::remove(dir.File());
    // The regular file had to be removed first, since create_directories cannot put a folder where
    // a file stands.
    fs::create_directories(dir.File());
    EXPECT_FALSE(store.ReadInteger("DimOption"));
    EXPECT_FALSE(store.WriteInteger("DimOption", 1));
}

TEST(FileSettingsStore, RefusedWritesLeaveTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    FileSettingsStore store(dir.File());
    ASSERT_TRUE(store.WriteInteger("DefaultFG", 3));
    // The folder loses its write permission, which stops files from being created or renamed in
    // it. Execute permission stays, as without it the path could not be followed and the last read
    // would fail for the wrong reason.
    fs::permissions(dir.path + "/vexlume", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(store.WriteInteger("DefaultFG", 5));
    EXPECT_EQ(store.ReadInteger("DefaultFG"), 3);
}

// A folder nobody may write (here /proc, so it holds for root too): every
// write fails, said once on the warnings stream, with the cause.
TEST(FileSettingsStore, UnwritableFolderIsSaidOnce) {
    // A temporary file takes the place of the warnings stream, so that what the store says can be
    // read back.
    std::FILE* warnings = std::tmpfile();
    FileSettingsStore store("/proc/self/vexlume-none/vexlume/settings.reg", warnings);
    EXPECT_FALSE(store.WriteString("CommPort", "ttyUSB0:9600"));
    EXPECT_FALSE(store.WriteInteger("DefaultFG", 5));
    // Going back to the start is also what the C library requires between writing to a stream and
    // reading from it.
    std::rewind(warnings);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, warnings), nullptr);
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means "starts with". The prefix stops at the open parenthesis because the cause inside it is
    // the system's wording.
    EXPECT_EQ(std::string(line).rfind("vexlume: /proc/self/vexlume-none/vexlume/settings.reg cannot be written: its "
                                      "folder cannot be made (",
                                      0),
              0u)
        << line;
    EXPECT_NE(std::string(line).find("; settings changed in this run are not saved\n"), std::string::npos) << line;
    // A null result here means the end of the file: the second failed write added no line of its
    // own.
    EXPECT_EQ(std::fgets(line, sizeof line, warnings), nullptr) << "a second line: " << line;
    std::fclose(warnings);
}

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The store's key stands between two foreign ones and has a comment inside it, so an edit that
// strays in either direction shows up in a comparison of the whole text. The numbers are
// hexadecimal: 0000000e is 14 and 0000003c is 60.
const std::string kOwnFile =
    "REGEDIT4\n\n; my terminal\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Colour\"=dword:00000001\n\n"
    "[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]\n; 14 pt on the big screen\n\"FontSize\"=dword:0000000e\n"
    "\"DefaultFG\"=dword:00000003\n\"ReconnectSeconds\"=dword:0000003c\n\n[HKEY_CURRENT_USER\\Software\\Later]\n"
    "\"X\"=\"y\"\n";

// A hand-edited file: a write changes its value's line and nothing else.
TEST(FileSettingsStore, WritesKeepCommentsSectionsAndOtherValues) {
    TempDir dir;
    WriteText(dir.File(), kOwnFile);
    FileSettingsStore store(dir.File(), nullptr);
    ASSERT_TRUE(store.WriteInteger("DefaultFG", 5));
    std::string expected = kOwnFile;
    // The 26 characters are the whole line without its newline: 11 for the quoted name, 1 for the
    // equals sign, 6 for "dword:" and 8 digits.
    expected.replace(expected.find("\"DefaultFG\"=dword:00000003"), 26, "\"DefaultFG\"=dword:00000005");
    EXPECT_EQ(ReadAll(dir.File()), expected);
    // A new value joins its key, after the key's last line.
    ASSERT_TRUE(store.WriteString("CommPort", "ttyUSB0:115200"));
    // The match starts at the newline that ends the ReconnectSeconds line. Adding 1 inserts after
    // that newline and before the blank line, so the blank line still separates the two keys.
    expected.insert(expected.find("\n\n[HKEY_CURRENT_USER\\Software\\Later]") + 1, "\"CommPort\"=\"ttyUSB0:115200\"\n");
    EXPECT_EQ(ReadAll(dir.File()), expected);
    // A file without the key gets it at its end.
    WriteText(dir.File(), "; nothing yet\n");
    ASSERT_TRUE(store.WriteInteger("DimOption", 1));
    // The new key is set off by a blank line, and a file that had no REGEDIT4 header is not given
    // one.
    EXPECT_EQ(ReadAll(dir.File()),
              "; nothing yet\n\n[HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume]\n\"DimOption\"=dword:00000001\n");
}

// A file that is there but cannot be read is never replaced by one holding
// a single value: the write fails, the file is as it was, and standard
// error says so once.
TEST(FileSettingsStore, AnUnreadableFileIsNeverReplaced) {
    // Each case builds its obstacle with file operations in a new folder, which is why it carries
    // a function and not just a text.
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
    };
    // Apart from the folder and the pipe, the cases hold the valid text of kOwnFile, so it is not
    // the content that makes the store refuse. The oversized file is kOwnFile plus kMaxFileBytes
    // semicolons, which puts it over the limit by the length of kOwnFile.
    const Case cases[] = {
        {"mode 000",
         [](const TempDir& d) {
             WriteText(d.File(), kOwnFile);
             fs::permissions(d.File(), fs::perms::none);
         }},
        {"over 8 MiB",
         [](const TempDir& d) { WriteText(d.File(), kOwnFile + std::string(FileSettingsStore::kMaxFileBytes, ';')); }},
        {"link to a file in a folder others may write",
         [](const TempDir& d) {
             fs::create_directories(d.path + "/shared");
             fs::permissions(d.path + "/shared", fs::perms::all);
             WriteText(d.path + "/shared/settings.reg", kOwnFile);
             fs::create_directories(d.path + "/vexlume");
             fs::create_symlink(d.path + "/shared/settings.reg", d.File());
         }},
        {"a folder", [](const TempDir& d) { fs::create_directories(d.File()); }},
        {"a pipe",
         [](const TempDir& d) {
             fs::create_directories(d.path + "/vexlume");
             // An ordinary blocking open of a pipe waits until someone opens its other end. Nobody
             // does here, so a store that opened it that way would hang the test.
             mkfifo(d.File().c_str(), 0600);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.make(dir);
        if (geteuid() == 0 && std::string(c.what) == "mode 000") continue;  // root reads anything
        const std::string before = fs::is_regular_file(dir.File()) ? ReadAll(dir.File()) : "";
        char* buf = nullptr;
        size_t len = 0;
        // The memory stream sets buf and len reliably only once it is flushed or closed, so the
        // text is copied after fclose. The buffer was allocated by the library and has to be freed
        // by the test.
        std::FILE* warnings = open_memstream(&buf, &len);
        {
            // The inner block ends the store's life before the stream it was given is closed.
            FileSettingsStore store(dir.File(), warnings);
            EXPECT_FALSE(store.WriteString("CommPort", "ttyUSB0:115200")) << c.what;
            EXPECT_FALSE(store.WriteInteger("DimOption", 1)) << c.what;
        }
        std::fclose(warnings);
        const std::string said(buf, len);
        std::free(buf);
        // Two writes failed but only one newline is allowed, so the second failure must have been
        // silent.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_NE(said.find(dir.File()), std::string::npos) << said;
        fs::permissions(dir.File(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        if (fs::is_regular_file(dir.File())) {
            EXPECT_EQ(ReadAll(dir.File()), before) << c.what;
        }
    }
}

// Settings kept elsewhere (a dotfiles folder) through a link of the user's
// own: read through it, written into its target, and the link stays.
// HOME for one test; the old value back after.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the environment changes.
        if (const char* old = std::getenv("HOME")) old_ = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        if (old_)
            setenv("HOME", old_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    // Empty when HOME was not set at all, which differs from HOME set to an empty text; the
    // destructor unsets the variable in the first case and restores the empty text in the second.
    std::optional<std::string> old_;
};

TEST(FileSettingsStore, AnOwnLinkIsFollowedAndStaysALink) {
    TempDir dir;
    // Makes the test's folder the home folder, so that the link's target counts as lying under it.
    const ScopedHome home(dir.path);
    const std::string target = dir.path + "/dotfiles/vexlume.reg";
    WriteText(target, kOwnFile);
    // The mode is set explicitly because a loose umask could leave the folder writable by others,
    // and a link into such a folder is refused.
    fs::permissions(dir.path + "/dotfiles", fs::perms::owner_all);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir.path + "/vexlume");
    // A relative link is resolved from the folder that holds it: from vexlume, one step up and
    // into dotfiles, which is where target lies.
    fs::create_symlink("../dotfiles/vexlume.reg", dir.File());
    FileSettingsStore store(dir.File(), nullptr);
    EXPECT_EQ(store.ReadInteger("FontSize"), 14);
    ASSERT_TRUE(store.WriteInteger("DimOption", 2));
    // A store that renamed a new file over its own path would leave a regular file here and the
    // target unchanged.
    EXPECT_TRUE(fs::is_symlink(dir.File()));
    EXPECT_EQ(fs::read_symlink(dir.File()), "../dotfiles/vexlume.reg");
    EXPECT_EQ(store.ReadInteger("DimOption"), 2);
    EXPECT_EQ(store.ReadInteger("DefaultFG"), 3);
    EXPECT_NE(ReadAll(target).find("; 14 pt on the big screen"), std::string::npos);
    // The write must also keep the owner-only mode set above, not fall back to the default for new
    // files.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A link is followed only to a file of the user's own under their home; for
// root never into a system folder. Each refusal is one line, and the file
// the link points at is left exactly as it was. The system folders' files
// are the test's own (in /var/tmp and /dev/shm), so a fault here damages
// nothing of the machine's.
TEST(FileSettingsStore, LinksOutOfHomeOrIntoSystemFoldersAreNotFollowed) {
    struct Case {
        const char* what;
        const char* folder;  // where the target's folder is made; empty: the test's folder
        std::string said;
    };
    const Case cases[] = {
        {"outside the home folder", "", "outside your home folder; it is not followed"},
        {"under /var, as root", "/var/tmp", "is a link into the system folder /var; it is not followed"},
        {"under /dev, as root", "/dev/shm", "is a link into the system folder /dev; it is not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const bool system = c.folder[0] != '\0';
        if (system && geteuid() != 0) continue;  // an ordinary user's link cannot pass the home check anyway
        // In the ordinary case HOME is the home folder next to this one, so the target lies
        // outside it although both are in the same temporary folder.
        std::string folder = dir.path + "/elsewhere";
        if (system) {
            std::string tmpl = std::string(c.folder) + "/vexlume-link.XXXXXX";
            // The name is filled in within tmpl itself, so the string holds the real path
            // afterwards.
            ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << c.folder;
            folder = tmpl;
        }
        // Root whose HOME is / (as a service's is): only the system folders stop the link.
        const ScopedHome home(system ? "/" : dir.path + "/home");
        const std::string target = folder + "/vexlume.reg";
        WriteText(target, kOwnFile);
        // A folder closed to others rules out the refusal for shared folders, leaving the link's
        // destination as the only ground.
        fs::permissions(folder, fs::perms::owner_all);
        fs::create_directories(dir.path + "/home/.config/vexlume");
        const std::string link = dir.path + "/home/.config/vexlume/settings.reg";
        fs::create_symlink(target, link);
        char* buf = nullptr;
        size_t len = 0;
        std::FILE* warnings = open_memstream(&buf, &len);
        {
            FileSettingsStore store(link, warnings);
            // The target does hold a FontSize of 14, so an empty result shows that the link was
            // not followed for reading either.
            EXPECT_EQ(store.ReadInteger("FontSize"), std::nullopt);
            EXPECT_FALSE(store.WriteString("CommPort", "ttyUSB0:115200"));
            EXPECT_FALSE(store.WriteInteger("DimOption", 1));
        }
        std::fclose(warnings);
        const std::string said(buf, len);
        std::free(buf);
        // One read and two writes were refused, yet they share a single line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadAll(target), kOwnFile);
        std::error_code ec;
        // The folder lies outside the test's own TempDir, whose destructor would not remove it.
        if (system) fs::remove_all(folder, ec);
    }
}

// Two copies writing at the same moment: every value of both survives.
TEST(FileSettingsStore, ConcurrentWritersLoseNothing) {
    TempDir dir;
    const int kValues = 40;
    // Each process builds its own store after the fork, so the two meet only in the file. The 40
    // names of one never match the 40 of the other, so a missing value means that a write started
    // from an outdated copy of the file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileSettingsStore store(dir.File());
        for (int i = 0; i < kValues; ++i) store.WriteInteger("child" + std::to_string(i), i);
        // Leaves without running destructors or the test framework's exit code. A normal return
        // would destroy the child's copy of dir and delete the folder while the parent still
        // writes to it.
        _exit(0);
    }
    FileSettingsStore store(dir.File());
    for (int i = 0; i < kValues; ++i) store.WriteString("parent" + std::to_string(i), std::to_string(i));
    int status = 0;
    // The child may still be writing when the parent's loop ends, so its values can be checked
    // only after it has exited.
    waitpid(child, &status, 0);
    for (int i = 0; i < kValues; ++i) {
        EXPECT_EQ(store.ReadInteger("child" + std::to_string(i)), i);
        EXPECT_EQ(store.ReadString("parent" + std::to_string(i)), std::to_string(i));
    }
}

TEST(CommaText, SplitsLikeTheFontDescriptionNeeds) {
    // Outside quotes a space separates items just as a comma does, so "a b,c" gives three. Inside
    // quotes both are plain text and a doubled quote stands for one. A missing end quote takes the
    // rest of the text into the item, and a comma at the end adds an empty item.
    struct Row {
        std::string text;
        std::vector<std::string> items;
    } rows[] = {
        {"\"Courier New\", 0, 10, 9", {"Courier New", "0", "10", "9"}},
        {"\"A, B \"\"C\"\"\", 255, 12, 8", {"A, B \"C\"", "255", "12", "8"}},
        {"auto", {"auto"}},
        {"", {}},
        {"a b,c", {"a", "b", "c"}},
        {"\"unterminated, 1, 2", {"unterminated, 1, 2"}},
        {"x,", {"x", ""}},
    };
    for (const Row& r : rows) EXPECT_EQ(SplitCommaText(r.text), r.items) << r.text;
    // The name contains a comma and a space, so without its quotes it would come back as two items
    // and shift the numbers after it.
    EXPECT_EQ(FormatFontInfo("Deja Vu, Mono", 0, 11, 9), "\"Deja Vu, Mono\", 0, 11, 9");
    EXPECT_EQ(SplitCommaText(FormatFontInfo("Deja Vu, Mono", 0, 11, 9)),
              (std::vector<std::string>{"Deja Vu, Mono", "0", "11", "9"}));
}

TEST(StartupSettings, EachValueIsCheckedOnItsOwn) {
    using V = std::variant<int32_t, std::string>;
    // A FontSize of -1 selects the manual font, whose size and width are the third and fourth
    // items of FontInfo: "0, 11, 9" after the name gives 11 points and a width of 9. If any part
    // of it is unusable, the whole font falls back to the default 9 points. A colour of 0 or 8
    // falls back to 7 without affecting a good DimOption beside it.
    struct Row {
        const char* what;
        std::map<std::string, V> values;
        bool manual;
        int pointSize;
        int defaultFG;
        int dim;
    } rows[] = {
        {"nothing saved", {}, false, 9, 7, 0},
        {"12 pt, FontInfo not read", {{"FontSize", 12}, {"FontInfo", std::string("\"X\", 0, 10, 9")}}, false, 12, 7, 0},
        {"manual", {{"FontSize", -1}, {"FontInfo", std::string("\"Deja Vu, Mono\", 0, 11, 9")}}, true, 11, 7, 0},
        {"manual, auto", {{"FontSize", -1}, {"FontInfo", std::string("auto")}}, false, 9, 7, 0},
        {"manual, three items", {{"FontSize", -1}, {"FontInfo", std::string("\"X\", 0, 10")}}, false, 9, 7, 0},
        {"manual, bad size", {{"FontSize", -1}, {"FontInfo", std::string("\"X\", 0, ten, 9")}}, false, 9, 7, 0},
        {"manual, huge size", {{"FontSize", -1}, {"FontInfo", std::string("\"X\", 0, 100000, 9")}}, false, 9, 7, 0},
        {"manual, huge width", {{"FontSize", -1}, {"FontInfo", std::string("\"X\", 0, 10, 99999999")}}, false, 9, 7, 0},
        {"size 10", {{"FontSize", 10}}, false, 9, 7, 0},
        {"size as string", {{"FontSize", std::string("12")}}, false, 9, 7, 0},
        {"colour 3, dim 2", {{"DefaultFG", 3}, {"DimOption", 2}}, false, 9, 3, 2},
        {"colour 0", {{"DefaultFG", 0}, {"DimOption", 1}}, false, 9, 7, 1},
        {"colour 8", {{"DefaultFG", 8}}, false, 9, 7, 0},
        {"colour as string", {{"DefaultFG", std::string("3")}, {"DimOption", 1}}, false, 9, 7, 1},
        {"dim 3", {{"DimOption", 3}}, false, 9, 7, 0},
    };
    for (const Row& r : rows) {
        // A new store and a new screen state for each row, so no value carries over from the row
        // before.
        MemorySettings store;
        store.values = r.values;
        ScreenState s;
        const SavedFont f = ReadStartupSettings(store, s);
        EXPECT_EQ(f.manual, r.manual) << r.what;
        EXPECT_EQ(f.pointSize, r.pointSize) << r.what;
        EXPECT_EQ(s.DefaultFG, r.defaultFG) << r.what;
        // The current colour has to follow the default one, or the first text would appear in a
        // different colour from the one saved.
        EXPECT_EQ(s.CurFG, r.defaultFG) << r.what;
        EXPECT_EQ(s.DimOption, r.dim) << r.what;
        if (r.manual) {
            EXPECT_EQ(f.name, "Deja Vu, Mono");
            EXPECT_EQ(f.width, 9);
        }
    }
}

// A stored manual font at the accepted maximum would make a window many
// times the display's size: at start-up it counts as corrupt and the
// default font is used; what fits, and what cannot be measured, is kept.
TEST(StartupSettings, AManualFontLargerThanTheDisplayIsRefused) {
    EnsureGuiApp();
    auto manual = [](int size, int width) {
        SavedFont f;
        f.manual = true;
        f.pointSize = size;
        f.name = "DejaVu Sans Mono";
        f.width = width;
        return f;
    };
    // Both numbers are the largest accepted ones, so only the comparison with the display can turn
    // this font down.
    const SavedFont huge = manual(kMaxManualPointSize, kMaxManualCellWidth);
    const SavedFont small = manual(12, 10);
    // Only the point size is set, which leaves this as one of the built-in sizes and not a manual
    // font.
    SavedFont fixed14;
    fixed14.pointSize = 14;
    struct Row {
        const char* what;
        SavedFont font;
        // The space the display offers, in pixels; 0 by 0 stands for a display whose size is not
        // known. The row with 9-point type and a width of 25 is refused while 12 points with a
        // width of 10 passes, so the cell width counts and not just the type size.
        int roomWidth, roomHeight;
        bool kept;
    } rows[] = {
        {"huge on a full HD display", huge, 1920, 1080, false},
        {"narrow type in wide cells", manual(9, 25), 1920, 1080, false},
        {"small on a full HD display", small, 1920, 1080, true},
        {"display not known", huge, 0, 0, true},
        {"built-in sizes are not measured", fixed14, 320, 200, true},
    };
    for (const Row& r : rows) {
        std::string why;
        const CellChoice c = StartupCells(r.font, r.roomWidth, r.roomHeight, &why);
        // Stops the test on a missing font, since the font is dereferenced below.
        ASSERT_TRUE(c.font) << r.what;
        // Automatic sizing is off only for a manual font that was kept. The built-in 14-point font
        // is kept as well but still sizes automatically, as does the default that replaces a
        // refused font.
        EXPECT_EQ(!c.autoSize, r.kept && r.font.manual) << r.what;
        // The reason is filled in exactly when the font is refused, so a caller can tell from it
        // whether there is something to report.
        EXPECT_EQ(why.empty(), r.kept) << r.what;
        if (!r.kept) {
            EXPECT_EQ(c.font->PointSize(), 9) << r.what;
            // The expected text names 1920 x 1080, so a new row that is to be refused must use
            // that display size.
            EXPECT_NE(why.find("larger than the display's 1920 x 1080; the default font is used"), std::string::npos)
                << why;
        }
    }
}

}  // namespace
}  // namespace vex::test

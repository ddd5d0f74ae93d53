#include "platform/file_settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string_view>
#include <vector>

namespace vex {

namespace {

enum class FileRead { Read, Missing, Refused };

constexpr std::string_view kHeader = "REGEDIT4";
// The program's key; a subkey's section is named by the key, a backslash
// and the subkey's path.
constexpr std::string_view kKeyPath = "HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume";

std::string KeyLine(const std::string& subkey) {
    std::string line = "[";
    line += kKeyPath;
    if (!subkey.empty()) line += "\\" + subkey;
    return line + "]";
}

// Reads the whole file. Missing: there is none (an empty text); Refused:
// it is there but unreadable, not a regular file or too large to be
// settings (an empty text too, but nothing may replace it).
FileRead ReadFileText(const std::string& path, std::string& text, struct stat* seen = nullptr) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Refused;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<size_t>(st.st_size) <= FileSettingsStore::kMaxFileBytes;
    if (ok && seen) *seen = st;
    char buf[8192];
    while (ok) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) ok = false;
        if (k <= 0) break;
        text.append(buf, static_cast<size_t>(k));
        if (text.size() > FileSettingsStore::kMaxFileBytes) ok = false;
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok ? FileRead::Read : FileRead::Refused;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t k = ::write(fd, text.data() + done, text.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        done += static_cast<size_t>(k);
    }
    return true;
}

bool MakeDirs(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string DirOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// A folder nobody else may change: owned by this user or root, writable by
// no one else. A link is followed only out of and into such folders.
bool PrivateDir(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::getuid() && st.st_uid != 0) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A quoted .reg string: backslash and quote escaped; the rest as it is.
bool ParseQuoted(std::string_view s, size_t& at, std::string& out) {
    if (at >= s.size() || s[at] != '"') return false;
    out.clear();
    for (++at; at < s.size(); ++at) {
        char c = s[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            if (++at >= s.size()) return false;
            c = s[at];
        }
        out += c;
    }
    return false;
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string ValueLine(const std::string& name, const FileSettingsStore::Value& value) {
    std::string out = Quote(name) + '=';
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<uint32_t>(*i));
        out += buf;
    } else {
        out += Quote(std::get<std::string>(value));
    }
    return out;
}

// The name of a value line of the key, or nothing for any other line.
std::optional<std::string> ValueName(std::string_view line) {
    size_t at = 0;
    std::string name;
    if (!ParseQuoted(line, at, name) || at >= line.size() || line[at] != '=') return std::nullopt;
    return name;
}

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// The lines of a file, each with its line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

}  // namespace

std::string FileSettingsStore::SetValue(const std::string& text, const std::string& name, const Value& value,
                                        const std::string& subkey) {
    if (text.empty()) return Format(Values{{name, value}}, subkey);
    const std::string kKey = KeyLine(subkey);
    const std::string newLine = ValueLine(name, value);
    const std::vector<std::string_view> lines = SplitLines(text);
    // The value's own lines are replaced where they stand; everything else
    // (comments, other sections, values of other programs) stays as it was.
    std::string out;
    out.reserve(text.size() + newLine.size() + 2);
    bool inKey = false, replaced = false;
    size_t keyEnd = std::string::npos;  // where a line of the key may go: after its last line
    const bool crlf = text.find("\r\n") != std::string::npos;
    const std::string eol = crlf ? "\r\n" : "\n";
    for (std::string_view raw : lines) {
        const std::string_view line = Trimmed(raw.back() == '\n' ? raw.substr(0, raw.size() - 1) : raw);
        if (!line.empty() && line[0] == '[') inKey = line == kKey;
        if (inKey && line != kKey) {
            if (const std::optional<std::string> n = ValueName(line); n && *n == name) {
                out += newLine + eol;
                replaced = true;
                keyEnd = out.size();
                continue;
            }
        }
        out.append(raw);
        if (raw.back() != '\n') out += eol;
        if (inKey && (!line.empty() || line == kKey)) keyEnd = out.size();
    }
    if (replaced) return out;
    if (keyEnd != std::string::npos) {
        out.insert(keyEnd, newLine + eol);
        return out;
    }
    out += eol;
    out += kKey;
    out += eol + newLine + eol;
    return out;
}

namespace {

// The file lock of a writer: held across read, change and rename.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

std::string FileSettingsStore::DefaultPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/vexlume/settings.reg";
}

namespace {

// Every value line of the file with the section it stands in (the section's
// header line, "" before the first), in one pass; other lines are skipped.
template <typename Fn>
void ForEachValue(const std::string& text, Fn&& fn) {
    std::string_view section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        if (!fn(section, std::string_view())) continue;  // a section the caller skips
        size_t at = 0;
        std::string name;
        if (!ParseQuoted(line, at, name) || at >= line.size() || line[at] != '=') continue;
        ++at;
        std::string_view rest = line.substr(at);
        if (rest.substr(0, 6) == "dword:") {
            std::string_view hex = rest.substr(6);
            if (hex.empty() || hex.size() > 8) continue;
            uint32_t v = 0;
            bool ok = true;
            for (char c : hex) {
                int d = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
                if (d < 0) ok = false;
                v = (v << 4) | static_cast<uint32_t>(d < 0 ? 0 : d);
            }
            if (ok) fn(section, name, FileSettingsStore::Value(static_cast<int32_t>(v)));
        } else {
            std::string s;
            size_t pos = 0;
            if (ParseQuoted(rest, pos, s) && pos == rest.size())
                fn(section, name, FileSettingsStore::Value(std::move(s)));
        }
    }
}

// "[...\\Vexlume\\parent\\" : the start of the header of a key under parent.
std::string ChildPrefix(const std::string& parent) {
    std::string prefix = KeyLine(parent);
    prefix.back() = '\\';
    return prefix;
}

// The child's name in a section header under parent; empty for any other.
std::string_view ChildName(std::string_view header, const std::string& prefix) {
    if (header.size() <= prefix.size() + 1 || header.back() != ']' || header.substr(0, prefix.size()) != prefix)
        return {};
    const std::string_view name = header.substr(prefix.size(), header.size() - prefix.size() - 1);
    // A key further down ("Profiles\\a\\b") is not one of parent's own.
    return name.find('\\') == std::string_view::npos ? name : std::string_view();
}

}  // namespace

FileSettingsStore::Values FileSettingsStore::Parse(const std::string& text, const std::string& subkey) {
    const std::string key = KeyLine(subkey);
    Values values;
    ForEachValue(text, [&](std::string_view section, std::string_view name, auto&&... value) {
        if (section != key) return false;
        if constexpr (sizeof...(value) == 1) values[std::string(name)] = (value, ...);
        return true;
    });
    return values;
}

std::map<std::string, FileSettingsStore::Values> FileSettingsStore::ParseSubkeys(const std::string& text,
                                                                                 const std::string& parent) {
    const std::string prefix = ChildPrefix(parent);
    std::map<std::string, Values> out;
    ForEachValue(text, [&](std::string_view section, std::string_view name, auto&&... value) {
        const std::string_view child = ChildName(section, prefix);
        if (child.empty()) return false;
        if constexpr (sizeof...(value) == 1) out[std::string(child)][std::string(name)] = (value, ...);
        return true;
    });
    return out;
}

std::string FileSettingsStore::Format(const Values& values, const std::string& subkey) {
    std::string out(kHeader);
    out += "\n\n";
    out += KeyLine(subkey);
    out += '\n';
    for (const auto& [name, value] : values) out += ValueLine(name, value) + '\n';
    return out;
}

namespace {

// The folders a link never leads root into: what they hold belongs to the
// system, and a settings write would append a section to it.
constexpr std::string_view kSystemDirs[] = {"/etc", "/usr", "/var", "/boot", "/proc", "/sys", "/dev"};

bool Under(const std::string& path, std::string_view dir) {
    if (dir == "/") return true;
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// The user's home folder, resolved: $HOME when it names one, else the
// password entry's; empty when neither does.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    std::string dir = home && home[0] == '/' ? home : "";
    if (dir.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') dir = pw->pw_dir;
    }
    if (dir.empty()) return {};
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

std::optional<std::string> FileSettingsStore::Target() const {
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0) return errno == ENOENT ? std::optional<std::string>(path_) : std::nullopt;
    if (!S_ISLNK(st.st_mode)) return path_;
    // A link of the user's own, from a folder only they can change, to a
    // file of theirs in such a folder under their home: settings kept
    // elsewhere (a dotfiles repository). Anything else is not followed, and
    // said once.
    const auto refuse = [this](const std::string& why) {
        RefuseOnce("is a link " + why + "; it is not followed");
        return std::nullopt;
    };
    if (!PrivateDir(DirOf(path_))) return refuse("in a folder others may change");
    char* real = ::realpath(path_.c_str(), nullptr);
    if (!real) return refuse("to nothing");
    std::string target(real);
    std::free(real);
    if (::getuid() == 0) {
        for (std::string_view dir : kSystemDirs)
            if (target == dir || Under(target, dir)) return refuse("into the system folder " + std::string(dir));
    }
    const std::string home = HomeDir();
    if (home.empty() || !Under(target, home)) return refuse("to " + target + ", outside your home folder");
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return refuse("to " + target + ", which is not a plain file of your own");
    if (!PrivateDir(DirOf(target))) return refuse("to " + target + ", in a folder others may change");
    return target;
}

bool FileSettingsStore::ReadText(std::string& text) const {
    text.clear();
    const std::optional<std::string> target = Target();
    return target && ReadFileText(*target, text) == FileRead::Read;
}

std::optional<int32_t> FileSettingsStore::ReadInteger(const std::string& name) {
    std::string text;
    if (!ReadText(text)) return std::nullopt;
    const Values values = Parse(text, subkey_);
    auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<int32_t>(it->second)) return std::nullopt;
    return std::get<int32_t>(it->second);
}

std::optional<std::string> FileSettingsStore::ReadString(const std::string& name) {
    std::string text;
    if (!ReadText(text)) return std::nullopt;
    const Values values = Parse(text, subkey_);
    auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}

std::vector<std::string> FileSettingsStore::SubkeyNames(const std::string& text, const std::string& parent) {
    const std::string prefix = ChildPrefix(parent);
    std::vector<std::string> names;
    for (std::string_view raw : SplitLines(text)) {
        const std::string_view name =
            ChildName(Trimmed(raw.back() == '\n' ? raw.substr(0, raw.size() - 1) : raw), prefix);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> FileSettingsStore::Subkeys(const std::string& parent) const {
    std::string text;
    if (!ReadText(text)) return {};
    return SubkeyNames(text, parent);
}

bool FileSettingsStore::WriteInteger(const std::string& name, int32_t value) { return Write(name, value); }

bool FileSettingsStore::WriteString(const std::string& name, const std::string& value) { return Write(name, value); }

void FileSettingsStore::RefuseOnce(const std::string& why) const {
    if (warned_ || !warnings_) return;
    warned_ = true;
    std::fprintf(warnings_, "vexlume: %s %s; settings changed in this run are not saved\n", path_.c_str(), why.c_str());
}

bool FileSettingsStore::Write(const std::string& name, Value value) {
    // Each way a write fails is said once: a read-only folder must not lose
    // the last connection without a word.
    auto failed = [this](const char* what) {
        RefuseOnce(std::string(what) + " (" + std::strerror(errno) + ")");
        return false;
    };
    if (!MakeDirs(DirOf(path_))) return failed("cannot be written: its folder cannot be made");
    WriteLock lock(path_);
    if (!lock.Held()) return failed("cannot be written: its lock file cannot be made");
    const std::optional<std::string> target = Target();
    if (!target) return false;  // said by Target
    // A file that is there but could not be read is never replaced: what it
    // holds would be lost. The value stays in memory for this run.
    std::string text;
    struct stat old {};
    const FileRead read = ReadFileText(*target, text, &old);
    if (read == FileRead::Refused) {
        RefuseOnce("cannot be read (no permission, not a plain file, or over 8 MiB)");
        return false;
    }
    const std::string out = SetValue(text, name, value, subkey_);

    // The new file goes beside the one it replaces, so the rename stays on
    // one file system and a link to it stays a link.
    const std::string dir = DirOf(*target);
    const std::string tmp = *target + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed("cannot be written");
    if (read == FileRead::Read) ::fchmod(fd, old.st_mode & 07777);
    const bool written = WriteAll(fd, out) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmp.c_str(), target->c_str()) != 0) {
        const int code = errno;
        ::unlink(tmp.c_str());
        errno = code;
        return failed("cannot be written");
    }
    // The rename itself reaches the disk with the folder.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace vex

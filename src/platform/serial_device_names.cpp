#include "platform/serial_device_names.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace vex {

namespace {

struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
};

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link whose own text points into /proc names a process's open file, not
// a device of its own.
bool PointsIntoProc(const std::string& link) {
    char buf[16];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n >= 6 && std::string(buf, 6) == "/proc/";
}

// The links directly in dir (no deeper) that resolve to realPath, in name
// order, added to out when not there yet.
void AddLinksTo(const std::string& dir, const std::string& realPath, std::vector<std::string>& out) {
    std::vector<std::string> links;
    {
        std::unique_ptr<DIR, CloseDir> d(opendir(dir.c_str()));
        if (!d) return;
        while (const dirent* e = readdir(d.get())) {
            if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
            const std::string link = dir + "/" + e->d_name;
            if (e->d_type == DT_UNKNOWN && !IsLink(link)) continue;
            if (PointsIntoProc(link) || RealDevicePath(link) != realPath) continue;
            links.push_back(link);
        }
    }
    std::sort(links.begin(), links.end());
    for (std::string& link : links)
        if (std::find(out.begin(), out.end(), link) == out.end()) out.push_back(std::move(link));
}

}  // namespace

std::string RealDevicePath(const std::string& path) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    return real ? std::string(real.get()) : path;
}

std::string FindByIdName(const std::string& realPath, const std::string& byIdDir) {
    std::unique_ptr<DIR, CloseDir> dir(opendir(byIdDir.c_str()));
    if (!dir) return {};
    while (const dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string link = byIdDir + "/" + name;
        if (RealDevicePath(link) == realPath) return link;
    }
    return {};
}

std::vector<std::string> DeviceAliases(const std::string& givenPath, const std::string& devRoot) {
    const std::string real = RealDevicePath(givenPath);
    std::vector<std::string> out;
    // Any other spelling, a link or a path through a linked folder, is what
    // another tool given the same text names its lock after.
    if (givenPath != real) out.push_back(givenPath);
    // The links are named under the folder's real path, as the real device is.
    const std::string root = RealDevicePath(devRoot);
    for (const std::string& dir : {root + "/serial/by-id", root + "/serial/by-path", root}) AddLinksTo(dir, real, out);
    out.erase(std::remove(out.begin(), out.end(), real), out.end());
    return out;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vex

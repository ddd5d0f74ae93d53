#include "platform/serial_device_names.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

namespace vex {

namespace {

struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
};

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

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vex

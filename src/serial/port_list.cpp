#include "serial/port_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace vex {

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Entry names of a folder, without the dot entries; empty when unreadable.
std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The first line of a small sysfs attribute, without its line end.
std::string ReadAttribute(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[64];
        if (std::fgets(buf, sizeof buf, f)) text = buf;
        std::fclose(f);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// A name we could hand to OpenPort and show in a list.
bool PlainName(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool HasHardware(const std::string& ttyDir, const std::string& name) {
    // RFCOMM ports are bound by hand and may have no device link of their own.
    const bool rfcomm = name.rfind("rfcomm", 0) == 0;
    if (!rfcomm && !Exists(ttyDir + "/device")) return false;
    // serial_core gives every UART slot a type; 0 is a slot with no UART
    // found behind it (most of the ttyS entries on a PC).
    return ReadAttribute(ttyDir + "/type") != "0";
}

// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI_FT232R_USB_UART_A50285BI":
// the bus prefix and the interface suffix say nothing the user needs.
std::string ShortStableName(std::string link) {
    if (link.rfind("usb-", 0) == 0) link.erase(0, 4);
    const size_t cut = link.rfind("-if");
    if (cut != std::string::npos && cut > 0 && cut + 3 < link.size() &&
        std::isdigit(static_cast<unsigned char>(link[cut + 3])))
        link.resize(cut);
    return link;
}

struct StableName {
    std::string path;
    std::string shown;
};

// Kernel name -> the first stable link naming it, from one udev folder.
void CollectStableNames(const std::string& folder, bool shorten, std::map<std::string, StableName>& out) {
    for (const std::string& link : FolderNames(folder)) {
        const std::string path = folder + "/" + link;
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        std::string t(target, static_cast<size_t>(n));
        const std::string kernelName = t.substr(t.rfind('/') + 1);
        if (kernelName.empty() || out.count(kernelName)) continue;
        out[kernelName] = StableName{path, shorten ? ShortStableName(link) : link};
    }
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // names equal but for case: a fixed order all the same
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts(const PortRoots& roots) {
    std::map<std::string, StableName> stable;
    // by-id names the adapter; by-path only its socket, the fallback for
    // adapters without a serial number of their own.
    CollectStableNames(roots.dev + "/serial/by-id", true, stable);
    CollectStableNames(roots.dev + "/serial/by-path", false, stable);

    std::vector<SerialPortEntry> ports;
    const std::string ttyClass = roots.sys + "/class/tty";
    for (const std::string& name : FolderNames(ttyClass)) {
        if (!PlainName(name) || !HasHardware(ttyClass + "/" + name, name)) continue;
        if (!Exists(roots.dev + "/" + name)) continue;
        SerialPortEntry e{name, name, {}};
        if (auto it = stable.find(name); it != stable.end()) {
            e.stablePath = it->second.path;
            e.label += "  (" + it->second.shown + ")";
        }
        ports.push_back(std::move(e));
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return LessIgnoringCase(a.name, b.name); });
    return ports;
}

}  // namespace vex

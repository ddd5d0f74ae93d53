// What the settings cost a start-up as profiles pile up: the reads the
// window makes while it comes up (the font, colour, dim mode, scrollback,
// zoom, trace window size, reconnect window, the last connection, DTR and
// RTS at open), through the main settings or through a profile's overlay,
// with the check that the profile exists, over a settings file of 0, 100 and
// 1,000 profiles, each with its port, font, zoom, colour and six macros
// (1,000 profiles: about 0.9 MB). Each profile read that the profile lacks is
// a second read of the file. The goal: a thousand profiles start within
// 100 ms of none.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/screen_state.h"
#include "platform/file_settings_store.h"
#include "session/port/connect.h"
#include "session/port/port_watch_reconnect.h"
#include "session/setup/profiles.h"
#include "session/setup/settings.h"
#include "session/setup/zoom.h"

namespace vex {
namespace {

namespace fs = std::filesystem;

// A settings file in a folder of its own, with n profiles.
struct ProfileFile {
    explicit ProfileFile(int n) {
        char tmpl[] = "/tmp/vexlume-profilebench-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/settings.reg";
        std::ofstream f(path, std::ios::binary);
        const std::string key = "HKEY_CURRENT_USER\\Software\\Orbanek\\Vexlume";
        f << "REGEDIT4\n\n[" << key << "]\n\"CommPort\"=\"ttyUSB0:115200\"\n\"FontSize\"=dword:0000000c\n"
          << "\"DefaultFG\"=dword:00000003\n\"Zoom\"=dword:00000002\n\"TraceWidth\"=dword:00000280\n"
          << "\"TraceHeight\"=dword:000001e0\n";
        for (int i = 0; i < n; ++i) {
            f << "\n[" << key << "\\Profiles\\board-" << i << "]\n"
              << "\"CommPort\"=\"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A" << i
              << "-if00-port0:115200,8N1,rtscts\"\n"
              << "\"DtrAtOpen\"=\"off\"\n\"FontSize\"=dword:0000000e\n\"Zoom\"=dword:00000001\n"
              << "\"DefaultFG\"=dword:00000002\n";
            for (int m = 1; m <= 6; ++m)
                f << "\"Macro" << m << "\"=\"10 PRINT \\\"BOARD " << i << " MACRO " << m
                  << "\\\"\\\\r\\\\pRUN\\\\r\"\n";
        }
    }
    ~ProfileFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir, path;
};

// The start-up's reads, in the order the window makes them.
void StartupReads(SettingsStore& s) {
    ScreenState screen;
    benchmark::DoNotOptimize(ReadStartupSettings(s, screen));
    benchmark::DoNotOptimize(ScrollbackLinesFromSettings(s));
    benchmark::DoNotOptimize(ZoomFromSettings(s));
    benchmark::DoNotOptimize(TraceWindowSizeFromSettings(s));
    benchmark::DoNotOptimize(ReconnectWindowFromSettings(s));
    benchmark::DoNotOptimize(s.ReadString(kCommPortValue));
    benchmark::DoNotOptimize(DtrAtOpenFromSettings(s));
    benchmark::DoNotOptimize(RtsAtOpenFromSettings(s));
}

void BM_StartupMainSettings(benchmark::State& state) {
    ProfileFile file(static_cast<int>(state.range(0)));
    FileSettingsStore store(file.path, nullptr);
    for (auto _ : state) StartupReads(store);
    state.counters["file_kB"] = static_cast<double>(fs::file_size(file.path)) / 1000.0;
}
BENCHMARK(BM_StartupMainSettings)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// `vexlume @board-N`: the profile looked up (the list), then every read
// through its overlay; the last profile of the file, the farthest.
void BM_StartupThroughAProfile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ProfileFile file(n);
    const std::string name = "board-" + std::to_string(n - 1);
    for (auto _ : state) {
        const std::vector<ProfileEntry> list = ListProfiles(file.path);
        if (list.size() != static_cast<size_t>(n)) state.SkipWithError("the profiles are not all listed");
        const std::unique_ptr<ProfileSettings> s = OpenProfile(file.path, name);
        StartupReads(*s);
    }
}
BENCHMARK(BM_StartupThroughAProfile)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

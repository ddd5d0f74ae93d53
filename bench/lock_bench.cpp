// What opening a port costs with a crowded lock directory: the lock files
// under every name of the port, the scan for a live lock of a process that
// has the device open under some other name, and the look at that process's
// open files. The directory holds N files of every kind a bad neighbour can
// leave: locks of other ports naming a live process (ours' parent, which
// does not have the device open, so its files are read), dead pids, binary
// pids, empty files, directories and links. Opening should stay well under
// 100 ms at N = 10,000.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix_serial_device.h"

namespace vex {
namespace {

namespace fs = std::filesystem;

struct CrowdedLockDir {
    explicit CrowdedLockDir(int files) {
        char tmpl[] = "/tmp/vexlume-lockbench-XXXXXX";
        path = mkdtemp(tmpl);
        char live[16];
        snprintf(live, sizeof live, "%10d\n", static_cast<int>(getppid()));
        const int32_t binary = getppid();
        for (int i = 0; i < files; ++i) {
            const std::string name = path + "/LCK..ttyX" + std::to_string(i);
            switch (i % 6) {
                case 0: std::ofstream(name) << live; break;
                case 1: std::ofstream(name) << "   9999999\n"; break;  // no such process
                case 2: std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(&binary), 4); break;
                case 3: std::ofstream{name}; break;
                case 4: fs::create_directory(name); break;
                case 5: fs::create_symlink("/nonexistent", name); break;
            }
        }
    }
    ~CrowdedLockDir() { fs::remove_all(path); }
    std::string path;
};

void BM_OpenAndCloseWithLockFiles(benchmark::State& state) {
    CrowdedLockDir dir(static_cast<int>(state.range(0)));
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string name = ttyname(slave);
    close(slave);
    PosixSerialDevice device(dir.path);
    for (auto _ : state) {
        const SerialDevice::Handle h = device.Open(name);
        if (h == SerialDevice::kInvalidHandle) {
            state.SkipWithError("the port did not open");
            break;
        }
        device.Close(h);
    }
    close(master);
}
BENCHMARK(BM_OpenAndCloseWithLockFiles)->Arg(0)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

// The open after a holder was killed: the tty still has its exclusive flag,
// so every process's open files are looked at before the flag is cleared.
// Needs the privilege to open a tty whose flag is set.
void BM_OpenWithAStaleExclusiveFlag(benchmark::State& state) {
    CrowdedLockDir dir(0);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string name = ttyname(slave);
    PosixSerialDevice device(dir.path);
    for (auto _ : state) {
        state.PauseTiming();
        ioctl(slave, TIOCEXCL);
        state.ResumeTiming();
        const SerialDevice::Handle h = device.Open(name);
        if (h == SerialDevice::kInvalidHandle) {
            state.SkipWithError("the port did not open (an ordinary user cannot)");
            break;
        }
        device.Close(h);
    }
    close(slave);
    close(master);
}
BENCHMARK(BM_OpenWithAStaleExclusiveFlag)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

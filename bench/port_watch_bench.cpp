// What the port-loss watcher costs the GUI thread while nothing happens:
// one Timer1 tick of the reconnect while it waits for a lost device (a
// stat every 250 ms of ticks, else a few loads), and one device notice (as
// a storm delivers them). At 15 ms a tick, the CPU share while waiting is
// the tick's time times 66.7 a second.
#include <benchmark/benchmark.h>

#include <string>

#include "base/timings.h"
#include "doubles/fake_serial_device.h"
#include "model/terminal.h"
#include "seams/manual_tick_source.h"
#include "serial/serial_port.h"
#include "session/port/port_watch.h"
#include "session/port/port_watch_reconnect.h"

namespace vex {
namespace {

void BM_ReconnectTickWhileWaiting(benchmark::State& state) {
    ManualTickSource ticks(1000);
    test::FakeSerialDevice device;
    Terminal t(Seams{.ticks = &ticks, .device = &device});
    PortReconnect rc(t, "/nonexistent/by-id");
    rc.SetWindow(24u * 60 * 60 * 1000);
    rc.Connect("/nonexistent/vexlume-bench-port", LineSettings{.BaudRate = 38400});
    ClosePort(t);  // lost, as far as the reconnect can tell
    rc.Tick();
    if (rc.State() != ReconnectState::Waiting) state.SkipWithError("not waiting");
    for (auto _ : state) {
        ticks.Advance(kTimer1IntervalMs);
        rc.Tick();
    }
}
BENCHMARK(BM_ReconnectTickWhileWaiting);

void BM_DeviceNotice(benchmark::State& state) {
    ManualTickSource ticks(1000);
    test::FakeSerialDevice device;
    Terminal t(Seams{.ticks = &ticks, .device = &device});
    PortWatch watch(t);
    for (auto _ : state) benchmark::DoNotOptimize(watch.DeviceChanged());
}
BENCHMARK(BM_DeviceNotice);

}  // namespace
}  // namespace vex

// The trace's append path without a window: one decided sequence into a
// shown TraceLineList (numbering, formatting, the 1000-line trimming in its
// steady state), and a 10,000-command burst through the receive pump with
// the trace shown and hidden.
#include <benchmark/benchmark.h>

#include <string>

#include "doubles/fake_font.h"
#include "model/terminal.h"
#include "model/trace_line.h"
#include "model/trace_line_list.h"
#include "seams/manual_tick_source.h"
#include "session/receive/receive_pump.h"
#include "session/setup/bring_up.h"

namespace vex {
namespace {

struct TraceRig {
    TraceRig() : t(Seams{.ticks = &ticks, .trace = &list}) {
        BringUp(t, CellChoice{.font = std::make_shared<test::FakeCellFont>(8, 12)});
        list.SetShown(true);
    }
    void Pump(const std::string& bytes) {
        t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        while (!t.rx.Empty()) Timer2Timer(t);
    }
    ManualTickSource ticks{1000};
    TraceLineList list;
    Terminal t;
};

std::string Burst(int commands) {
    std::string s;
    for (int i = 0; i < commands; ++i)
        s += "\x1b[" + std::to_string(1 + i % 24) + ";" + std::to_string(1 + i % 80) + "H";
    return s;
}

void BM_TraceAppendLine(benchmark::State& state) {
    TraceRig rig;
    for (int i = 0; i < 2000; ++i) AddTraceLine(rig.t, "PASS: <ESC>", "[12;34H");  // the ring has gone round
    for (auto _ : state) {
        AddTraceLine(rig.t, "PASS: <ESC>", "[12;34H");
        if (rig.list.Pending()) rig.list.TakeChanges();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BurstThroughPump(benchmark::State& state, bool shown) {
    TraceRig rig;
    rig.list.SetShown(shown);
    static const std::string burst = Burst(10000);
    for (auto _ : state) {
        rig.Pump(burst);
        rig.list.TakeChanges();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
void BM_TraceBurst10kShown(benchmark::State& state) { BurstThroughPump(state, true); }
void BM_TraceBurst10kHidden(benchmark::State& state) { BurstThroughPump(state, false); }

BENCHMARK(BM_TraceAppendLine);
BENCHMARK(BM_TraceBurst10kShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceBurst10kHidden)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

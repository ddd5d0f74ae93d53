// The graphics command path through the receive pump, and the worst cases of
// the drawing operations: what the most hostile single command costs.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/gfx_actions.h"
#include "graphics/gfx_draw.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// A terminal with its graphics layer set up and the trace window closed.
struct GfxBench {
    explicit GfxBench(int cw = 8, int ch = 12) : tt(cw, ch) {
        tt.trace.shown = false;
        GfxSetUp(tt.t.gfx, tt.t.cell);
    }
    TestTerminal tt;
};

// Repeats a command up to nearly a full ring, and pumps it through.
void PumpCommands(benchmark::State& state, const std::string& command) {
    GfxBench b;
    std::string stream;
    int64_t perFill = 0;
    while (stream.size() + command.size() < kRingSize - 1) {
        stream += command;
        ++perFill;
    }
    int64_t commands = 0;
    for (auto _ : state) {
        b.tt.Receive(stream);
        while (!b.tt.t.rx.Empty()) Timer2Timer(b.tt.t);
        commands += perFill;
    }
    state.SetItemsProcessed(commands);
    state.counters["commands/s"] = benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

void BM_PumpShortLines(benchmark::State& state) { PumpCommands(state, "\x10LINE 10,20,30,25\r\n"); }
BENCHMARK(BM_PumpShortLines)->Unit(benchmark::kMillisecond);

void BM_PumpPlots(benchmark::State& state) { PumpCommands(state, "\x10PLOT 100,200\r\n"); }
BENCHMARK(BM_PumpPlots)->Unit(benchmark::kMillisecond);

void BM_PumpShortLinesTraced(benchmark::State& state) {
    // With the trace window open every command also formats and stores a line.
    GfxBench b;
    std::string command = "\x10LINE 10,20,30,25\r\n", stream;
    while (stream.size() + command.size() < kRingSize - 1) stream += command;
    int64_t commands = 0;
    for (auto _ : state) {
        b.tt.trace.shown = true;
        b.tt.trace.lines.clear();
        b.tt.Receive(stream);
        while (!b.tt.t.rx.Empty()) Timer2Timer(b.tt.t);
        commands += static_cast<int64_t>(stream.size() / command.size());
    }
    state.counters["commands/s"] = benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PumpShortLinesTraced)->Unit(benchmark::kMillisecond);

// A fill of the whole, empty layer; the pen colour alternates so that every
// round paints every pixel again.
void BM_FullLayerFill(benchmark::State& state) {
    GfxBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    GfxLayer& g = b.tt.t.gfx;
    int round = 0;
    for (auto _ : state) {
        GfxInk(g, 255, (round++ & 1) ? 255 : 0, 0, -1);
        GfxFill(g, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * g.Width() * g.Height());
}
BENCHMARK(BM_FullLayerFill)->Args({8, 12})->Args({12, 16})->Unit(benchmark::kMicrosecond);

// Each hostile command on a 960 x 384 layer, once per round, after its set-up.
struct Hostile {
    const char* name;
    void (*setUp)(GfxLayer&);
    void (*run)(GfxLayer&);
};

const Hostile kHostile[] = {
    {"InkMaxWidthThenLine", [](GfxLayer& g) { GfxInk(g, 255, 255, 255, 2147483647); },
     [](GfxLayer& g) { GfxLine(g, 5, 5, 900, 300); }},
    {"LineAcrossInt32", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 1); },
     [](GfxLayer& g) { GfxLine(g, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); }},
    {"WideLineAcrossInt32", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 100); },
     [](GfxLayer& g) { GfxLine(g, INT32_MIN, 0, INT32_MAX, 383); }},
    {"ArcBoxTwoBillion", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 1); },
     [](GfxLayer& g) { GfxArc(g, -2000000000, -2000000000, 2000000000, 2000000000, 17, 300); }},
    {"ArcHugeThroughLayer", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 1); },
     [](GfxLayer& g) { GfxArc(g, 0, -1000000000, 2000000000, 1000000000, 0, 0); }},
    {"ArcMaxWidthCoveringLayer", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 2147483647); },
     [](GfxLayer& g) { GfxArc(g, -2000000000, -2000000000, 2000000000, 2000000000, 10, 20); }},
    {"ArcMaxWidthFilledOverLayer", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 2147483647); },
     [](GfxLayer& g) { GfxArc(g, 0, 0, 2000000000, 2000000000, 0, 0); }},
    {"ArcMaxWidthPartOverLayer", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 2147483647); },
     [](GfxLayer& g) { GfxArc(g, 0, 0, 2000000000, 2000000000, 300, 330); }},
    {"ArcLayerSizedWide", [](GfxLayer& g) { GfxInk(g, 255, 0, 0, 50); },
     [](GfxLayer& g) { GfxArc(g, 0, 0, 959, 383, 0, 0); }},
    {"FillWholeLayer", [](GfxLayer& g) { GfxClear(g, 0, 0, 960, 384); },
     [](GfxLayer& g) {
         GfxInk(g, 255, 0, 0, -1);
         GfxFill(g, 0, 0);
         GfxInk(g, 0, 255, 0, -1);
         GfxFill(g, 0, 0);
     }},
    {"FillCheckerboardRows",
     [](GfxLayer& g) {
         // Every other pixel of every other row is a border: many short runs.
         GfxClear(g, 0, 0, 960, 384);
         GfxInk(g, 255, 0, 0, 1);
         for (int y = 0; y < 384; y += 2)
             for (int x = 0; x < 960; x += 2) GfxPlot(g, x, y);
         GfxInk(g, 255, 0, 0, -1);
     },
     [](GfxLayer& g) {
         GfxFill(g, 1, 1);
         GfxInk(g, 0, 255, 0, -1);
         GfxFill(g, 1, 1);
         GfxInk(g, 255, 0, 0, -1);
     }},
    {"ScrollHugeShift", [](GfxLayer&) {},
     [](GfxLayer& g) { GfxScroll(g, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN); }},
    {"ScrollWholeLayerDiagonal", [](GfxLayer&) {}, [](GfxLayer& g) { GfxScroll(g, 0, 0, 959, 383, -3, 7); }},
    {"ClearInt32Box", [](GfxLayer&) {}, [](GfxLayer& g) { GfxClear(g, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN); }},
};

void BM_HostileCommand(benchmark::State& state) {
    const Hostile& h = kHostile[state.range(0)];
    state.SetLabel(h.name);
    GfxBench b(12, 16);
    GfxLayer& g = b.tt.t.gfx;
    h.setUp(g);
    for (auto _ : state) {
        h.run(g);
        benchmark::DoNotOptimize(g.Row(0)[0]);
    }
}
BENCHMARK(BM_HostileCommand)->DenseRange(0, sizeof kHostile / sizeof kHostile[0] - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vex::test

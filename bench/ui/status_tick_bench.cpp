// What one status tick costs through the real labels on the offscreen
// platform: connected and idle after data, the "time since" labels change
// every tenth of a second; the tick, the labels' new texts and the paint the
// event loop then makes. For scale, a tick that changes nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "app/window/ui/status_labels.h"
#include "bench_app.h"
#include "doubles/fake_font.h"
#include "model/terminal.h"
#include "seams/manual_tick_source.h"
#include "session/status/status_line.h"
#include "session/setup/bring_up.h"

namespace vex {
namespace {

struct StatusRig {
    StatusRig() : t(Seams{.ticks = &ticks}), labels(&window) {
        BringUp(t, CellChoice{.font = std::make_shared<test::FakeCellFont>(8, 12)});
        // Online as the status line sees it; no port is read here.
        t.link.CommState = kOnline;
        t.link.LastRxTick = t.link.LastTxTick = ticks.Now();
        window.resize(640, 320);
        window.show();
        Tick();
    }
    void Tick() {
        UpdateStatusLine(t, view);
        labels.Apply(view);
        QCoreApplication::processEvents();
    }

    ManualTickSource ticks{100000};
    Terminal t;
    QWidget window;
    StatusLabels labels;
    StatusView view;
};

void BM_StatusTickTimeSinceChanges(benchmark::State& state) {
    EnsureApp();
    StatusRig r;
    r.ticks.Advance(2000);
    for (auto _ : state) {
        r.ticks.Advance(100);
        // Within the minute in which the labels count tenths.
        if (r.ticks.Now() - r.t.link.LastRxTick > 59000)
            r.t.link.LastRxTick = r.t.link.LastTxTick = r.ticks.Now() - 1000;
        r.Tick();
    }
}
BENCHMARK(BM_StatusTickTimeSinceChanges);

void BM_StatusTickNothingChanges(benchmark::State& state) {
    EnsureApp();
    StatusRig r;
    r.t.link.CommState = kOffline;
    r.Tick();
    for (auto _ : state) r.Tick();
}
BENCHMARK(BM_StatusTickNothingChanges);

}  // namespace
}  // namespace vex

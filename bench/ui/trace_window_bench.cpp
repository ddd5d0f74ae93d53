// The trace window under a burst, through the real widget on the offscreen
// platform: 10,000 commands taken by the receive pump in one tick, then the
// window's one flush and paint as the event loop comes round. For scale, the
// same lines put into the list view one update per line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <string>

#include "app/window/ui/form2.h"
#include "bench_app.h"
#include "doubles/fake_font.h"
#include "model/terminal.h"
#include "model/trace_line_list.h"
#include "seams/manual_tick_source.h"
#include "session/receive/receive_pump.h"
#include "session/setup/bring_up.h"

namespace vex {
namespace {

std::string Burst(int commands) {
    std::string s;
    for (int i = 0; i < commands; ++i)
        s += "\x1b[" + std::to_string(1 + i % 24) + ";" + std::to_string(1 + i % 80) + "H";
    return s;
}

struct WindowRig {
    WindowRig() : t(Seams{.ticks = &ticks, .trace = &list}), form((EnsureApp(), list)) {
        BringUp(t, CellChoice{.font = std::make_shared<test::FakeCellFont>(8, 12)});
        form.show();
        QApplication::processEvents();
    }
    void Pump(const std::string& bytes) {
        t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        while (!t.rx.Empty()) Timer2Timer(t);
    }
    ManualTickSource ticks{1000};
    TraceLineList list;
    Terminal t;
    TForm2 form;
};

// Pump and window together: what the GUI thread spends on a burst.
void BM_TraceWindowBurst10k(benchmark::State& state) {
    WindowRig rig;
    static const std::string burst = Burst(10000);
    for (auto _ : state) {
        rig.Pump(burst);
        QApplication::processEvents();
        benchmark::DoNotOptimize(rig.form.RichEdit1.document()->blockCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

// The pump's share alone: the window's flush waits for the event loop.
void BM_TraceWindowBurst10kPumpOnly(benchmark::State& state) {
    WindowRig rig;
    static const std::string burst = Burst(10000);
    for (auto _ : state) {
        rig.Pump(burst);
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

// The window's share alone: one flush of a list the burst replaced whole.
void BM_TraceWindowFlushAfterBurst(benchmark::State& state) {
    WindowRig rig;
    static const std::string burst = Burst(10000);
    for (auto _ : state) {
        state.PauseTiming();
        rig.Pump(burst);
        state.ResumeTiming();
        QApplication::processEvents();
    }
}

// For scale: the list view edited and scrolled once per line, trimmed to
// 1001 lines, as a view without batching would be.
void BM_ListViewOneUpdatePerLine(benchmark::State& state) {
    EnsureApp();
    QPlainTextEdit view;
    view.setUndoRedoEnabled(false);
    view.setLineWrapMode(QPlainTextEdit::NoWrap);
    view.resize(241, 137);
    view.show();
    const QString line = QStringLiteral("000001  PASS: <ESC>[12;34H");
    int count = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            if (count > 1000) {
                QTextCursor c(view.document());
                c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                c.removeSelectedText();
                --count;
            }
            view.appendPlainText(line);
            ++count;
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        }
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

BENCHMARK(BM_TraceWindowBurst10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceWindowBurst10kPumpOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceWindowFlushAfterBurst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewOneUpdatePerLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

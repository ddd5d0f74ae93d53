// The receive path at 8x12 cells: ring bytes through both filters into
// OutputChar, with the text layer's pixels brought up to date after every
// 65535 bytes (the most one pump tick can find in the ring; what the window
// would paint then). Four generated streams of a few MB each, and two of
// them again with the output log writing every byte to a file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "doubles/fake_serial_device.h"
#include "fonts/terminal_font.h"
#include "model/terminal.h"
#include "platform/file_log_sink.h"
#include "platform/system_tick_source.h"
#include "serial/port_polling.h"
#include "session/receive/receive_pump.h"
#include "session/setup/bring_up.h"
#include "text/output_log.h"
#include "text/text_screen.h"

namespace vex {
namespace {

constexpr size_t kStreamBytes = 4 << 20;

std::string PlainText() {
    std::string s;
    std::mt19937 rng(1);
    while (s.size() < kStreamBytes) {
        for (int i = 0; i < 80; ++i) s += static_cast<char>('!' + rng() % 94);
        s += "\r\n";
    }
    return s;
}

std::string ShortLines() {
    std::string s;
    std::mt19937 rng(2);
    while (s.size() < kStreamBytes) {
        for (int i = 0; i < 6; ++i) s += static_cast<char>('a' + rng() % 26);
        s += "\r\n";
    }
    return s;
}

std::string EscapeHeavy() {
    std::string s;
    std::mt19937 rng(3);
    while (s.size() < kStreamBytes) {
        s += "\x1b[" + std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) + "m";
        for (int i = 0; i < 6; ++i) s += static_cast<char>('A' + rng() % 26);
        if (rng() % 4 == 0) s += "\x1b[" + std::to_string(1 + rng() % 24) + ";" + std::to_string(1 + rng() % 70) + "H";
        if (rng() % 16 == 0) s += "\x1b[0m\x1b[K";
    }
    return s;
}

std::string Mixed() {
    std::string plain = PlainText(), lines = ShortLines(), esc = EscapeHeavy();
    std::string s;
    for (size_t at = 0; s.size() < kStreamBytes; at += 4096) {
        s += plain.substr(at, 4096);
        s += lines.substr(at, 2048);
        s += esc.substr(at, 4096);
    }
    return s;
}

class Rig {
public:
    explicit Rig(const char* logPath = nullptr, LogSink* sink = nullptr)
        : t(Seams{.ticks = &ticks, .device = &device, .log = sink ? sink : &log}) {
        BringUp(t, CellChoice{.font = MakeTerminalFont(9)});
        t.link.Attach();
        if (logPath) StartLog(t, logPath);
    }
    ~Rig() { StopLog(t.log, *t.io.log); }
    // One window paint's worth: fill the ring, pump it dry, sync the pixels.
    void Run(const std::string& stream) {
        size_t at = 0;
        while (at < stream.size()) {
            at += t.rx.PutBytes(reinterpret_cast<const uint8_t*>(stream.data()) + at, stream.size() - at);
            while (!t.rx.Empty()) Timer2Timer(t);
            benchmark::DoNotOptimize(t.text.Sync(t.screen.ScreenText).constBits());
            device.sent.clear();
        }
    }
    SystemTickSource ticks;
    test::FakeSerialDevice device;
    FileLogSink log;
    Terminal t;
};

void RunStream(benchmark::State& state, const std::string& stream, const char* logPath = nullptr,
               LogSink* sink = nullptr) {
    Rig rig(logPath, sink);
    if (logPath && !rig.t.log.LogActive) state.SkipWithError("the log file cannot be opened");
    for (auto _ : state) {
        rig.Run(stream);
        if (logPath && !rig.t.log.LogActive) state.SkipWithError("the log stopped");
        if (logPath) StartLog(rig.t, logPath);  // empties the file for the next round
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

// On the disk the user would log to, not a memory file system.
constexpr char kLogPath[] = "vexlume-bench-log.txt";

// The log file without the pump's batching: one write per byte.
class PerByteLog final : public LogSink {
public:
    bool Open(const std::string& path, const FileId& keep) override { return file.Open(path, keep); }
    bool WriteAndFlush(uint8_t ch) override { return file.WriteAndFlush(ch); }
    void Close() override { file.Close(); }
    FileLogSink file;
};

void BM_PlainText(benchmark::State& state) {
    static const std::string s = PlainText();
    RunStream(state, s);
}
void BM_ShortScrollingLines(benchmark::State& state) {
    static const std::string s = ShortLines();
    RunStream(state, s);
}
void BM_EscapeHeavy(benchmark::State& state) {
    static const std::string s = EscapeHeavy();
    RunStream(state, s);
}
void BM_Mixed(benchmark::State& state) {
    static const std::string s = Mixed();
    RunStream(state, s);
}

void BM_PlainTextLogged(benchmark::State& state) {
    static const std::string s = PlainText();
    RunStream(state, s, kLogPath);
}
void BM_MixedLogged(benchmark::State& state) {
    static const std::string s = Mixed();
    RunStream(state, s, kLogPath);
}
void BM_PlainTextLoggedPerByte(benchmark::State& state) {
    static const std::string s = PlainText();
    PerByteLog sink;
    RunStream(state, s, kLogPath, &sink);
}

// One frame's paint on a slow line: a few new lines scrolled in, then the
// pixels synced (115200 baud brings two or three lines a frame).
void BM_SyncAfterLines(benchmark::State& state) {
    Rig rig;
    const std::string line = "\r\n" + std::string(78, 'x');
    std::string lines;
    for (int i = 0; i < state.range(0); ++i) lines += line;
    for (int i = 0; i < 24; ++i) rig.Run(line);
    for (auto _ : state) rig.Run(lines);
    state.SetItemsProcessed(state.iterations());
}

// The port polling: 64 KB from the driver into the ring, with nobody on the
// port tap (0) or one observer that counts the bytes (1); what the tap costs.
class CountingObserver final : public PortObserver {
public:
    void Received(const uint8_t*, uint32_t count, uint32_t) override { bytes += count; }
    void Sent(const uint8_t*, uint32_t count, uint32_t) override { bytes += count; }
    uint64_t bytes = 0;
};

void BM_PollPort(benchmark::State& state) {
    Rig rig;
    CountingObserver counter;
    if (state.range(0) != 0) rig.t.tap.Add(&counter);
    const std::string chunk(kRingSize - 1, 'x');
    for (auto _ : state) {
        rig.device.inbox = chunk;
        PollPort(rig.t);
        rig.t.rx.Clear();
    }
    benchmark::DoNotOptimize(counter.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
}

BENCHMARK(BM_PollPort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The scroll flood with a full history of 10,000 and of 1,000,000 rows:
// each scrolled row is stored and lets the oldest go, and a deep ring must
// cost no more a row than a shallow one.
void RunAtDepth(benchmark::State& state, const std::string& stream) {
    Rig rig;
    rig.t.history.SetCapacity(static_cast<int>(state.range(0)));
    while (rig.t.history.Size() < rig.t.history.Capacity()) rig.Run(stream);
    for (auto _ : state) rig.Run(stream);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
void BM_ShortLinesAtDepth(benchmark::State& state) {
    static const std::string s = ShortLines();
    RunAtDepth(state, s);
}
void BM_PlainTextAtDepth(benchmark::State& state) {
    static const std::string s = PlainText();
    RunAtDepth(state, s);
}

BENCHMARK(BM_ShortLinesAtDepth)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextAtDepth)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncAfterLines)->Arg(1)->Arg(3)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLogged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLoggedPerByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedLogged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortScrollingLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscapeHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

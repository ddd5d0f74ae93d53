// The cost of starting a paste of a large text: normalising 50 MB of BASIC
// lines with tabs and trailing blanks, joining a file's lines, and a 200 MB
// file chosen by mistake, from the file to a paste cancelled at once; and
// one slice of the window's sliced read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "model/terminal.h"
#include "texttools/paste_engine.h"
#include "texttools/paste_file_load.h"
#include "texttools/paste_text.h"

namespace vex {
namespace {

std::string ProgramText(size_t bytes) {
    std::string s;
    s.reserve(bytes + 100);
    std::mt19937 rng(7);
    for (int line = 10; s.size() < bytes; line += 10) {
        s += std::to_string(line);
        s += "\tPRINT \"";
        for (int i = 0, n = 10 + static_cast<int>(rng() % 50); i < n; ++i) s += static_cast<char>('A' + rng() % 26);
        s += "\"";
        s.append(rng() % 4, ' ');
        s += (rng() % 3 == 0) ? "\n" : "\r\n";
    }
    return s;
}

void BM_NormalisePaste50MB(benchmark::State& state) {
    static const std::string text = ProgramText(50u << 20);
    for (auto _ : state) {
        std::string copy = text;
        NormalisePaste(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JoinLines50MB(benchmark::State& state) {
    static const std::string text = ProgramText(50u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(JoinLines(text).data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// What the paste command does with the file, and the cancel after it.
void BM_PasteFile200MBAndCancel(benchmark::State& state) {
    char path[] = "vexlume-bench-paste-XXXXXX";
    const int fd = mkstemp(path);
    const std::string chunk = ProgramText(1u << 20);
    bool written = fd >= 0;
    for (int i = 0; written && i < 200; ++i)
        written = write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    if (fd >= 0) close(fd);
    if (!written) state.SkipWithError("cannot write the file");
    Terminal t;
    for (auto _ : state) {
        if (!PasteFromFile(t.paste, t.pasteOptions, t.log, t.io, path)) state.SkipWithError("no paste");
        benchmark::DoNotOptimize(t.paste.PasteLen);
        CancelPaste(t.paste);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 200 * static_cast<int64_t>(chunk.size()));
    unlink(path);
}

// The window reads a large file a slice at a time: the longest it is held
// is one slice read, joined and normalised (the goal: well under a frame of
// the receive pump, 45 ms). Counted per slice.
void BM_PasteFileOneSlice(benchmark::State& state) {
    char path[] = "vexlume-bench-slice-XXXXXX";
    const int fd = mkstemp(path);
    const std::string chunk = ProgramText(1u << 20);
    bool written = fd >= 0;
    for (int i = 0; written && i < 64; ++i)
        written = write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    if (fd >= 0) close(fd);
    if (!written) state.SkipWithError("cannot write the file");
    std::unique_ptr<TextFileReader> reader;
    bool done = true;
    for (auto _ : state) {
        if (done) {
            // A fresh reader once the file is read through, outside the timing.
            state.PauseTiming();
            reader = std::make_unique<TextFileReader>();
            const bool opened = reader->Open(path, {}, true);
            state.ResumeTiming();
            if (!opened) {
                state.SkipWithError("cannot open");
                break;
            }
        }
        done = reader->Step(kPasteLoadSliceBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPasteLoadSliceBytes));
    unlink(path);
}

BENCHMARK(BM_NormalisePaste50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinLines50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFile200MBAndCancel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFileOneSlice)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

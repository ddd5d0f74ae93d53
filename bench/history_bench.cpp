// The scrollback history at depth: what 1,000,000 rows of a listing take
// (bytes per row, as counters), a row's push, and a whole-history search of
// 1,000,000 rows for a pattern that stands nowhere (every row read), at
// pattern lengths 1 to 2,000; and the same search a slice at a time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "model/scrollback_history.h"
#include "model/terminal.h"
#include "texttools/scrollback_text.h"
#include "texttools/text_search.h"

namespace vex {
namespace {

constexpr int kDeep = 1000000;

// A BASIC listing as a board prints it: numbered statements of 10 to 50
// characters in the default look, the rest of the row erased.
void PushListing(ScrollbackHistory& h, int rows) {
    static const char* const kStatements[] = {
        "PRINT \"VALUE\";X",       "IF X>10 THEN GOSUB 2000",
        "FOR I=1 TO 100 STEP 2",   "NEXT I",
        "A$=MID$(B$,I,1)",         "GOTO 100",
        "REM ---- MAIN LOOP ----", "POKE 53280,0:POKE 53281,0",
        "X=X+1:Y=Y*2:Z=SIN(X)",    "RETURN",
    };
    ScrollbackHistory::Row r;
    std::mt19937 rng(5);
    for (int i = 0; i < rows; ++i) {
        r.chars.fill(' ');
        r.attrs.fill(MakeFillAttr(0));
        std::string line = std::to_string(10 + 10 * (i % 6000)) + " " + kStatements[rng() % std::size(kStatements)];
        if (rng() % 2) line += std::string(":") + kStatements[rng() % std::size(kStatements)];
        line.resize(std::min<size_t>(line.size(), kScreenCols));
        std::memcpy(r.chars.data(), line.data(), line.size());
        std::fill(r.attrs.begin(), r.attrs.begin() + static_cast<ptrdiff_t>(line.size()), MakeGlyphAttr(15, 0, 0));
        h.Push(r.chars.data(), r.attrs.data());
    }
}

void BM_HistoryMillionRowsOfAListing(benchmark::State& state) {
    for (auto _ : state) {
        ScrollbackHistory h;
        h.SetCapacity(kDeep);
        PushListing(h, kDeep);
        state.counters["MiB"] = static_cast<double>(h.BytesHeld()) / (1 << 20);
        state.counters["bytes_per_row"] = static_cast<double>(h.BytesHeld()) / kDeep;
    }
    state.SetItemsProcessed(state.iterations() * kDeep);
}

// A full ring: every push also lets the oldest row go.
void BM_HistoryPushFull(benchmark::State& state) {
    ScrollbackHistory h;
    h.SetCapacity(static_cast<int>(state.range(0)));
    PushListing(h, static_cast<int>(state.range(0)));
    ScrollbackHistory::Row r;
    r.chars.fill(' ');
    r.attrs.fill(MakeFillAttr(0));
    std::memcpy(r.chars.data(), "1000 IF X>10 THEN GOSUB 2000", 28);
    std::fill(r.attrs.begin(), r.attrs.begin() + 28, MakeGlyphAttr(15, 0, 0));
    for (auto _ : state) h.Push(r.chars.data(), r.attrs.data());
    state.SetItemsProcessed(state.iterations());
}

struct DeepText {
    DeepText() {
        t.history.SetCapacity(kDeep);
        PushListing(t.history, kDeep);
    }
    Terminal t;
};

DeepText& Deep() {
    static DeepText d;
    return d;
}

// The pattern ends in a byte no row holds, so the search reads every row.
std::string Missing(int64_t length) {
    std::string s;
    const char* stem = "GOSUB 2000:PRINT X";
    while (static_cast<int64_t>(s.size()) < length - 1) s += stem[s.size() % std::strlen(stem)];
    return s + "~";
}

void BM_SearchMillionRows(benchmark::State& state) {
    const ScrollbackText text(Deep().t);
    const std::string needle = Missing(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(FindText(text, needle, {1, text.FirstRow()}, state.range(1) != 0));
    state.SetItemsProcessed(state.iterations() * kDeep);
}

// One slice of the window's search: what holds the window at most.
void BM_SearchOneSlice(benchmark::State& state) {
    const ScrollbackText text(Deep().t);
    const std::string needle = Missing(state.range(0));
    for (auto _ : state) {
        TextSearch search(text, needle, {1, text.FirstRow()}, true);
        benchmark::DoNotOptimize(search.Step(kSearchSliceRows));
    }
}

BENCHMARK(BM_HistoryMillionRowsOfAListing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HistoryPushFull)->Arg(10000)->Arg(kDeep);
BENCHMARK(BM_SearchMillionRows)
    ->ArgsProduct({{1, 3, 8, 80, 2000}, {1, 0}})
    ->ArgNames({"pattern", "forward"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneSlice)->Arg(1)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vex

// The per-byte receive path allocates nothing: operator new is counted while
// a pump tick works through a busy stream of text, controls and sequences.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "model/trace_line_list.h"
#include "terminal_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vex::test {
namespace {

TEST(Allocation, PumpTickOverBusyStreamAllocatesNothing) {
    TestTerminal tt;
    tt.GoOnline();
    tt.trace.shown = false;  // the trace window is closed: no line is formatted
    std::string chunk =
        "plain text line with some words in it\r\n"
        "\x1b[1;31;44mcolour\x1b[0m \x1b[5;10H\x1b[K\x1b[2J\x1b[3A\x1b[6n\t\b\x05"
        "\x1b[5;20r\x1b[20;1H\n\n\n\x1b"
        "7\x1b"
        "8\x1bM\x1b[?9h\x1b[?1006l"
        "\x1b[12\r\x1b[999999999999C\x1b\x1b[1\x1b\x10"
        "CLEAR\r\n\x10PLOT 1,2\r"
        "\x10LINE 1,2,300,200\r\n\x10INK 0,255,0,5\r\x10"
        "ARC 10,10,100,100,0,90\r\x10"
        "FILL 5,5\r"
        "\x10SCROLL 0,0,100,100,3,3\r\x10?\r\x10"
        "BOGUS 1\r";
    std::string stream;
    while (stream.size() < 60000) stream += chunk;
    tt.Receive(stream);
    Timer2Timer(tt.t);  // warm up: first use of any lazy structure
    tt.device.sent.reserve(1 << 20);
    tt.Receive(stream);
    g_allocations = 0;
    g_counting = true;
    while (!tt.t.rx.Empty()) Timer2Timer(tt.t);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);

    // The counter itself sees allocations: with the trace shown, lines are stored.
    tt.trace.shown = true;
    tt.Receive(chunk);
    g_counting = true;
    Timer2Timer(tt.t);
    g_counting = false;
    EXPECT_GT(g_allocations.load(), 0);
}

TEST(Allocation, ShownTraceListStoresLinesWithoutAllocating) {
    TestTerminal tt;
    TraceLineList list;
    list.SetShown(true);
    int notices = 0;
    list.OnChange([&] { ++notices; });
    tt.t.io.trace = &list;
    std::string stream;
    while (stream.size() < 60000) stream += "\x1b[12;34H\x1b[1\x1b\x10PLOT 1,2\r\x10LINE 1,2,300,200\r\x1b[0m";
    tt.Receive(stream);
    Timer2Timer(tt.t);  // the ring of lines is made and gone round
    list.TakeChanges();
    tt.Receive(stream);
    g_allocations = 0;
    g_counting = true;
    while (!tt.t.rx.Empty()) Timer2Timer(tt.t);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(list.Count(), 1001u);
    EXPECT_EQ(notices, 2);
}

}  // namespace
}  // namespace vex::test

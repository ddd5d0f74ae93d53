// Feeds arbitrary bytes through the receive path as the window runs it: the
// stream arrives at the port in deliveries of any size, Timer1 polls it into
// the ring and Timer2 pumps it, with time moving between the ticks (see
// window_schedule.h). Afterwards the terminal's state must make sense, and
// what it showed, answered and traced must be exactly what the stream asked
// for (see shown_bytes_model.h); anything else traps.
//
// One terminal per cell set-up and trace visibility lives for the whole
// process and is reset between inputs, so a run costs what its bytes cost.
//
// Byte 0 of the input picks the set-up, bytes 1-4 seed the schedule
// (little-endian), the rest is the received stream.
//   bits 0-1  cells: 0 automatic 8x12, 1 automatic 12x16, 2 manual 10x12
//             cells with a 6-pixel font, 3 manual 8x14 cells with an 11-pixel
//             font (glyphs overhang, so the text layer paints at once)
//   bits 2-3  DimOption 0..3
//   bit 4     trace window shown; when hidden, the same run is repeated on a
//             terminal with the trace shown, which must come out the same in
//             all but the trace, and whose trace the model reads
//   bit 5     the tick counter moves 7 ms per read, so ticks run out of budget
//   bit 6     the stream starts 3 bytes before the ring index wraps
//   bit 7     the locale's decimal separator is "," instead of "."
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/timings.h"
#include "fuzz_check.h"
#include "graphics/gfx_draw.h"
#include "session/status/timers.h"
#include "shown_bytes_model.h"
#include "terminal_fixture.h"
#include "window_schedule.h"

namespace {

using vex::fuzz::ShownBytesModel;
using vex::fuzz::WindowSchedule;
using vex::test::FakeCellFont;
using vex::test::TestTerminal;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDle = 0x10;

struct Input {
    uint8_t setup = 0;
    uint32_t seed = 0;
    std::string_view stream;
};

Input Split(const uint8_t* data, size_t size) {
    Input in;
    if (size > 0) in.setup = data[0];
    for (size_t i = 1; i <= 4 && i < size; ++i) in.seed |= uint32_t{data[i]} << (8 * (i - 1));
    if (size > 5) in.stream = std::string_view(reinterpret_cast<const char*>(data + 5), size - 5);
    return in;
}

std::unique_ptr<TestTerminal> MakeTerminal(int cells, bool traceShown) {
    std::unique_ptr<TestTerminal> tt;
    switch (cells) {
        case 0: tt = std::make_unique<TestTerminal>(8, 12, true); break;
        case 1: tt = std::make_unique<TestTerminal>(12, 16, true); break;
        default: {
            // A manual cell whose width is not the font's.
            const bool wider = cells == 3;
            const int cellW = wider ? 8 : 10, fontW = wider ? 11 : 6, h = wider ? 14 : 12;
            tt = std::make_unique<TestTerminal>(8, 12, true);
            vex::ChangeCells(
                tt->t, vex::CellChoice{
                           .font = std::make_shared<FakeCellFont>(fontW, h), .autoSize = false, .manualWidth = cellW});
            FUZZ_CHECK(tt->t.text.Deferred() == !wider);
            break;
        }
    }
    tt->trace.shown = traceShown;
    return tt;
}

// Building a terminal costs over ten milliseconds under the sanitizers;
// resetting one, a few hundred microseconds (clearing both bitmaps).
TestTerminal& Reused(int cells, bool traceShown) {
    static std::unique_ptr<TestTerminal> terminals[4][2];
    std::unique_ptr<TestTerminal>& tt = terminals[cells][traceShown];
    if (!tt) tt = MakeTerminal(cells, traceShown);
    return *tt;
}

// Hands back what the fakes took from the heap during a run, so that a run
// frees what it allocates: libFuzzer suspects a leak, and pays for a leak
// check, whenever a run ends with more allocations than frees.
void Release(TestTerminal& tt) {
    tt.device.sent = {};
    tt.device.inbox = {};
    tt.device.breaks = {};
    tt.log.bytes = {};
    tt.trace.lines = {};
    tt.beeper.tones = {};
    tt.messages.texts = {};
}

// The terminal as just built for this set-up, its fakes empty, online.
void Prepare(TestTerminal& tt, uint8_t setup, uint32_t startTick) {
    tt.ticks.SetStepPerRead(0);
    tt.ticks.Set(startTick);
    vex::ResetTerminal(tt.t);
    Release(tt);

    tt.t.screen.DimOption = (setup >> 2) & 3;
    tt.t.gfx.DecimalPoint = (setup & 0x80) ? ',' : '.';
    if (setup & 0x40) tt.t.rx.EmptyAt(vex::kRingSize - 3);
    tt.t.log.LogActive = true;  // the log shows which bytes reached OutputChar
    tt.GoOnline();
    if (setup & 0x20) tt.ticks.SetStepPerRead(7);
}

// What no tick may break, cheap enough to check after every pump tick.
void CheckCursorAndCollectors(const vex::Terminal& t) {
    const vex::ScreenState& s = t.screen;
    FUZZ_CHECK(s.CurCol >= 1 && s.CurCol <= 81);
    FUZZ_CHECK(s.CurRow >= 1 && s.CurRow <= 24);
    FUZZ_CHECK(s.ScrollTop >= 1 && s.ScrollTop < s.ScrollBottom && s.ScrollBottom <= 24);
    FUZZ_CHECK(s.CurFG >= 0 && s.CurFG <= 7 && s.CurBG >= 0 && s.CurBG <= 7);
    FUZZ_CHECK(t.input.MouseMode >= 0 && t.input.MouseMode <= 2);
    FUZZ_CHECK((s.SavedCol == -1 && s.SavedRow == -1) ||
               (s.SavedCol >= 1 && s.SavedCol <= 81 && s.SavedRow >= 1 && s.SavedRow <= 24));
    const vex::EscFilterState& e = t.escFilter;
    FUZZ_CHECK(e.EscBuf.len <= 251);
    if (e.EscActive) {
        FUZZ_CHECK(e.EscBuf.len >= 1 && e.EscBuf.data[0] == kEsc);
        // The parser has seen exactly the bytes collected, and waits for more.
        FUZZ_CHECK(e.Sequence.Length == e.EscBuf.len && e.Sequence.At != vex::EscSequence::Stage::Done);
    } else {
        FUZZ_CHECK(e.EscBuf.len == 0);
    }
    const vex::GfxFilterState& g = t.gfxFilter;
    FUZZ_CHECK(g.GfxBuf.len <= 251);
    if (g.GfxActive) FUZZ_CHECK(g.GfxBuf.len >= 1 && g.GfxBuf.data[0] == kDle);
}

void CheckState(const TestTerminal& tt) {
    CheckCursorAndCollectors(tt.t);
    // Cells hold what was drawn (a byte of 32 or more) or a blank.
    for (int r = 1; r <= vex::kScreenRows; ++r)
        for (int c = 1; c <= vex::kScreenCols; ++c) FUZZ_CHECK(tt.t.screen.ScreenText.At(c, r) >= 32);
    FUZZ_CHECK(tt.t.rx.Empty());
    FUZZ_CHECK(tt.t.link.CommState == vex::kOnline);  // the fake port never fails
    FUZZ_CHECK(tt.messages.texts.empty());            // nobody had reason to show a message box
    for (const auto& tone : tt.beeper.tones) FUZZ_CHECK(tone.frequencyHz == 440 && tone.durationMs == 250);
}

void CheckLayers(TestTerminal& tt) {
    const QImage& image = tt.t.text.Sync(tt.t.screen.ScreenText);
    FUZZ_CHECK(image.width() == tt.t.text.CellWidth() * vex::kScreenCols);
    FUZZ_CHECK(image.height() == tt.t.text.CellHeight() * vex::kScreenRows);
    FUZZ_CHECK(tt.t.gfx.image.size() == image.size());  // the layers stay in register
    FUZZ_CHECK(tt.t.gfx.PenWidth >= 0);
    FUZZ_CHECK((tt.t.gfx.PenColor >> 24) == 0xFF && (tt.t.gfx.BrushColor >> 24) == 0xFF);
}

// Runs the window's events until the whole stream has been delivered and
// pumped; returns the bytes that reached the ring, in order. The poll moves
// everything the driver holds while the ring has room and drops the rest, so
// a delivery larger than the room left loses exactly its tail. (With inputs
// of at most 64 KiB the ring, 65,535 bytes, always has room.)
std::string Drive(TestTerminal& tt, WindowSchedule& schedule, std::string_view stream) {
    std::string received;
    size_t pos = 0;
    while (pos < stream.size() || !tt.device.inbox.empty() || !tt.t.rx.Empty()) {
        uint32_t at = 0;
        const WindowSchedule::Event event = schedule.NextEvent(tt.ticks.Now(), at);
        tt.ticks.Set(at);
        if (event == WindowSchedule::Event::kTimer1) {
            const size_t n = schedule.DeliverySize(stream.size() - pos);
            tt.device.inbox.append(stream.substr(pos, n));
            pos += n;
            const uint32_t before = tt.t.rx.Fill();
            const size_t fits = std::min<size_t>(tt.device.inbox.size(), vex::kRingSize - 1 - before);
            received.append(tt.device.inbox, 0, fits);
            vex::Timer1Timer(tt.t);
            FUZZ_CHECK(tt.device.inbox.empty());
            FUZZ_CHECK(tt.t.rx.Fill() == before + fits);
        } else {
            const uint32_t tail = tt.t.rx.TakePosition();
            const bool waiting = !tt.t.rx.Empty();
            vex::Timer2Timer(tt.t);
            FUZZ_CHECK(!waiting || tt.t.rx.TakePosition() != tail);  // every pump tick takes a byte at least
            // A tick stops early only when its budget is spent.
            FUZZ_CHECK(tt.t.rx.Empty() || tt.ticks.Now() - at >= vex::kPumpBudgetMs);
            CheckCursorAndCollectors(tt.t);
        }
    }
    return received;
}

// The trace window only watches: without it, everything else comes out the same.
void CheckSameButTrace(TestTerminal& hidden, TestTerminal& shown) {
    const vex::ScreenState &a = hidden.t.screen, &b = shown.t.screen;
    FUZZ_CHECK(hidden.trace.lines.empty() && hidden.t.display.TraceCount == 0);
    FUZZ_CHECK(hidden.log.bytes == shown.log.bytes);
    FUZZ_CHECK(hidden.device.sent == shown.device.sent);
    FUZZ_CHECK(hidden.beeper.tones.size() == shown.beeper.tones.size());
    FUZZ_CHECK(a.ScreenText.Flat() == b.ScreenText.Flat());
    FUZZ_CHECK(a.CurCol == b.CurCol && a.CurRow == b.CurRow);
    FUZZ_CHECK(a.ScrollTop == b.ScrollTop && a.ScrollBottom == b.ScrollBottom);
    FUZZ_CHECK(a.CurFG == b.CurFG && a.CurBG == b.CurBG && a.CurStyle == b.CurStyle);
    FUZZ_CHECK(a.CurDim == b.CurDim && a.CurReverse == b.CurReverse);
    FUZZ_CHECK(a.SavedCol == b.SavedCol && a.SavedRow == b.SavedRow);
    const vex::InputState &ai = hidden.t.input, &bi = shown.t.input;
    FUZZ_CHECK(ai.MouseReport == bi.MouseReport && ai.MouseMode == bi.MouseMode);
    FUZZ_CHECK(hidden.t.escFilter.EscBuf.View() == shown.t.escFilter.EscBuf.View());
    FUZZ_CHECK(hidden.t.gfxFilter.GfxBuf.View() == shown.t.gfxFilter.GfxBuf.View());
    FUZZ_CHECK(hidden.t.gfxFilter.GfxSkipLF == shown.t.gfxFilter.GfxSkipLF);
    FUZZ_CHECK(hidden.t.gfx.Visible == shown.t.gfx.Visible);
    // Only an accepted command draws, and it shows the layer.
    if (hidden.t.gfx.Visible) FUZZ_CHECK(hidden.t.gfx.image == shown.t.gfx.image);
    FUZZ_CHECK(hidden.t.gfx.PenX == shown.t.gfx.PenX && hidden.t.gfx.PenY == shown.t.gfx.PenY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input in = Split(data, size);
    const int cells = in.setup & 3;
    const bool traceShown = (in.setup >> 4) & 1;

    TestTerminal& tt = Reused(cells, traceShown);
    WindowSchedule schedule(in.seed);
    Prepare(tt, in.setup, schedule.StartTick());
    const std::string received = Drive(tt, schedule, in.stream);
    CheckState(tt);

    TestTerminal* judged = &tt;
    if (!traceShown) {
        TestTerminal& twin = Reused(cells, true);
        WindowSchedule again(in.seed);
        Prepare(twin, in.setup, again.StartTick());
        FUZZ_CHECK(Drive(twin, again, in.stream) == received);
        CheckSameButTrace(tt, twin);
        judged = &twin;
    }

    ShownBytesModel model(judged->trace.lines, judged->t.gfx.DecimalPoint, vex::GfxWidth(judged->t.gfx),
                          vex::GfxHeight(judged->t.gfx));
    for (char c : received) model.Take(static_cast<uint8_t>(c));
    model.CheckOutcome(judged->t, judged->log.bytes, judged->beeper.tones.size(), judged->device.sent);

    CheckLayers(tt);
    Release(tt);
    if (!traceShown) Release(Reused(cells, true));
    return 0;
}

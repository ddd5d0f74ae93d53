// Feeds arbitrary bytes through the receive path exactly as the port would
// deliver them: into the ring, then Timer2Timer until the ring is empty, on a
// terminal wired to fakes. Afterwards the terminal's state must still make
// sense; anything else traps.
//
// The first input byte picks the set-up, the rest is the received stream:
//   bits 0-1  cells: 0 automatic 8x12, 1 automatic 12x16, 2 manual 10x12
//             cells with a 6-pixel font, 3 manual 8x14 cells with an 11-pixel
//             font (glyphs overhang, so the text layer paints at once)
//   bits 2-3  DimOption 0..3
//   bit 4     trace window shown (trace lines are formatted)
//   bit 5     the tick counter moves 7 ms per read, so ticks run out of budget
//   bit 6     the stream starts 3 bytes before the ring index wraps
//   bit 7     the locale's decimal separator is "," instead of "."
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "terminal_fixture.h"

namespace {

using vex::test::FakeCellFont;
using vex::test::TestTerminal;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kBel = 0x07;
constexpr size_t kMaxChunk = 65535;  // what the ring holds at once

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool Loggable(uint8_t b) { return b == 8 || b == 9 || b == 10 || b == 13 || b >= 32; }

std::unique_ptr<TestTerminal> MakeTerminal(uint8_t setup) {
    std::unique_ptr<TestTerminal> tt;
    switch (setup & 3) {
        case 0:
            tt = std::make_unique<TestTerminal>(8, 12, true);
            break;
        case 1:
            tt = std::make_unique<TestTerminal>(12, 16, true);
            break;
        default: {
            // A manual cell whose width is not the font's.
            bool wider = (setup & 3) == 3;
            int cellW = wider ? 8 : 10;
            int fontW = wider ? 11 : 6;
            int h = wider ? 14 : 12;
            tt = std::make_unique<TestTerminal>(8, 12, true);
            vex::Terminal& t = tt->t;
            vex::ChangeCells(t, vex::CellChoice{.font = std::make_shared<FakeCellFont>(fontW, h), .autoSize = false, .manualWidth = cellW});
            t.st.CursorTouched = 0;
            Check(t.text.Deferred() == !wider);
            break;
        }
    }
    tt->t.st.DimOption = (setup >> 2) & 3;
    tt->trace.shown = (setup >> 4) & 1;
    if (setup & 0x20) tt->ticks.SetStepPerRead(7);
    tt->t.gfx.DecimalPoint = (setup & 0x80) ? ',' : '.';
    if (setup & 0x40) tt->t.st.RxHead = tt->t.st.RxTail = vex::kRingSize - 3;
    tt->t.st.LogActive = true;  // the log shows which bytes reached OutputChar
    tt->GoOnline();
    return tt;
}

void CheckState(const TestTerminal& tt) {
    const vex::TerminalState& s = tt.t.st;
    Check(s.CurCol >= 1 && s.CurCol <= 81);
    Check(s.CurRow >= 1 && s.CurRow <= 24);
    Check(s.ScrollTop >= 1 && s.ScrollTop < s.ScrollBottom && s.ScrollBottom <= 24);
    Check(s.CurFG >= 0 && s.CurFG <= 7 && s.CurBG >= 0 && s.CurBG <= 7);
    Check(s.MouseMode >= 0 && s.MouseMode <= 2);
    Check((s.SavedCol == -1 && s.SavedRow == -1) ||
          (s.SavedCol >= 1 && s.SavedCol <= 81 && s.SavedRow >= 1 && s.SavedRow <= 24));

    Check(s.EscBuf.len <= 251);
    if (s.EscActive) Check(s.EscBuf.len >= 1 && s.EscBuf.data[0] == kEsc);
    else Check(s.EscBuf.len == 0);
    Check(s.GfxBuf.len <= 251);
    if (s.GfxActive) Check(s.GfxBuf.len >= 1 && s.GfxBuf.data[0] == kDle);

    // Cells hold what was drawn (a byte of 32 or more) or a blank.
    for (int r = 1; r <= vex::kScreenRows; ++r)
        for (int c = 1; c <= vex::kScreenCols; ++c) Check(s.ScreenText.At(c, r) >= 32);

    Check(s.RxHead == s.RxTail);
    Check(s.CommState == vex::kOnline);  // the fake port never fails
    Check(tt.messages.texts.empty());     // nobody had reason to show a message box
}

// Bytes are never invented or reordered on the way to the screen: what
// reached OutputChar (and so the log) is a subsequence of what was received,
// and without an introducer in the stream it is all of it.
void CheckConservation(const TestTerminal& tt, std::string_view in) {
    std::string_view logged = tt.log.bytes;
    size_t at = 0;
    for (char c : logged) {
        Check(Loggable(static_cast<uint8_t>(c)));
        at = in.find(c, at);
        Check(at != std::string_view::npos);
        ++at;
    }

    size_t enq = 0, bel = 0, loggable = 0, acks = 0;
    bool introducer = false;
    for (char c : in) {
        auto b = static_cast<uint8_t>(c);
        enq += b == kEnq;
        bel += b == kBel;
        loggable += Loggable(b);
        introducer |= b == kEsc || b == kDle;
    }
    for (char c : tt.device.sent) acks += static_cast<uint8_t>(c) == kAck;
    Check(acks <= enq);
    Check(tt.beeper.tones.size() <= bel);
    for (const auto& tone : tt.beeper.tones) Check(tone.frequencyHz == 440 && tone.durationMs == 250);
    if (!introducer) {
        Check(logged.size() == loggable);
        Check(acks == enq && tt.device.sent.size() == enq);
        Check(tt.beeper.tones.size() == bel);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    auto tt = MakeTerminal(data[0]);
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

    for (size_t pos = 0; pos < in.size(); pos += kMaxChunk) {
        tt->Receive(in.substr(pos, kMaxChunk));
        // Each tick takes at least one byte, so this ends.
        while (tt->t.st.RxHead != tt->t.st.RxTail) vex::Timer2Timer(tt->t);
        CheckState(*tt);
    }
    CheckState(*tt);
    CheckConservation(*tt, in);

    const QImage& image = tt->t.text.Sync(tt->t.st.ScreenText);
    Check(image.width() == tt->t.text.CellWidth() * vex::kScreenCols);
    Check(image.height() == tt->t.text.CellHeight() * vex::kScreenRows);
    Check(tt->t.gfx.image.size() == image.size());  // the layers stay in register
    Check(tt->t.gfx.PenWidth >= 0);
    Check((tt->t.gfx.PenColor >> 24) == 0xFF && (tt->t.gfx.BrushColor >> 24) == 0xFF);
    return 0;
}

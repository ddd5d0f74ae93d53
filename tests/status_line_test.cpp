// The status line of the 15 ms tick: label texts, colours and visibility,
// blink, caption, the cursor's cell, and the order of the whole tick.
#include <gtest/gtest.h>

#include <functional>

#include "serial/break_signal.h"
#include "session/status/status_line.h"
#include "session/status/timers.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Drives the status line with a manual clock and hand-set terminal state, then compares the
// StatusView it fills. The table rows get a fresh terminal and view apiece and a single
// UpdateStatusLine, while the idle, blink and caption tests keep one view over several ticks to
// catch what carries over from one tick to the next. The last two tests run the whole Timer1Timer
// and pin its order: labels and trace status first, then the polling, then the break.
struct LabelCase {
    const char* name;
    std::function<void(TestTerminal&)> setup;
    int label;  // 1..8
    const char* text;
    bool visible;
    LabelColour colour;
};

void Offline(TestTerminal&) {}
void Idle(TestTerminal& tt, uint32_t ms) {
    tt.GoOnline();
    tt.ticks.Advance(ms);
}
void SentThenReceived(TestTerminal& tt) {
    tt.GoOnline();
    tt.t.link.LastTxTick = tt.t.Now();
    tt.ticks.Advance(900);
    tt.t.link.LastRxTick = tt.t.Now();
    tt.ticks.Advance(300);
}
void Ring(TestTerminal& tt, size_t bytes) { tt.Receive(std::string(bytes, 'x')); }
void Paste(TestTerminal& tt, int32_t len, int32_t pos) {
    tt.t.paste.PasteLen = len;
    tt.t.paste.PastePos = pos;
}

const LabelCase kLabels[] = {
    {"char_row_col_key",
     [](TestTerminal& tt) {
         // The 'a' lands in column 11 and moves the cursor on to 12, the column the label must
         // show.
         tt.Feed("\x1b[5;11Ha\x1b");
         tt.t.screen.LastChar = 0x1B;
         tt.t.input.LastKey = 13;
     },
     1, "1B  row=05  col=12  key=0D", true, LabelColour::Default},
    {"pending_wrap_column", [](TestTerminal& tt) { tt.Feed("\x1b[1;80Hz"); }, 1, "7A  row=01  col=81  key=00", true,
     LabelColour::Default},
    {"rx_offline_hidden", Offline, 2, "000ms", false, LabelColour::Default},
    {"tx_offline_hidden", Offline, 3, "000ms", false, LabelColour::Default},
    {"online_offline_hidden", Offline, 5, "online", false, LabelColour::Lime},
    {"ring_offline_shown", Offline, 4, "00%", true, LabelColour::Silver},
    {"mouse_unset", Offline, 8, "(01,01)", true, LabelColour::Default},
    {"rx_7ms", [](TestTerminal& tt) { Idle(tt, 7); }, 2, "007ms", true, LabelColour::Default},
    {"rx_2_5s", [](TestTerminal& tt) { Idle(tt, 2500); }, 2, "02.5s", true, LabelColour::Default},
    {"rx_12_345s", [](TestTerminal& tt) { Idle(tt, 12345); }, 2, "12.3s", true, LabelColour::Default},
    {"rx_60_998s", [](TestTerminal& tt) { Idle(tt, 60998); }, 2, "60.9s", true, LabelColour::Default},
    {"rx_60_999s", [](TestTerminal& tt) { Idle(tt, 60999); }, 2, ">1min", true, LabelColour::Default},
    {"tx_1s", [](TestTerminal& tt) { Idle(tt, 1000); }, 3, "01.0s", true, LabelColour::Default},
    // A byte came 300 ms ago and one went 1.2 s ago: each label reads its own.
    {"rx_after_tx", [](TestTerminal& tt) { SentThenReceived(tt); }, 2, "300ms", true, LabelColour::Default},
    {"tx_before_rx", [](TestTerminal& tt) { SentThenReceived(tt); }, 3, "01.2s", true, LabelColour::Default},
    {"rx_across_the_wrap",
     [](TestTerminal& tt) {
         tt.GoOnline();
         tt.t.link.LastRxTick = 0xFFFFFFF0u;
         tt.ticks.Set(0x10);
     },
     2, "032ms", true, LabelColour::Default},
    {"online_shown", [](TestTerminal& tt) { tt.GoOnline(); }, 5, "online", true, LabelColour::Lime},
    {"verifying_counts_as_connected", [](TestTerminal& tt) { tt.t.link.CommState = kVerifying; }, 5, "online", true,
     LabelColour::Lime},
    {"ring_6553_bytes", [](TestTerminal& tt) { Ring(tt, 6553); }, 4, "09%", true, LabelColour::Silver},
    {"ring_6554_bytes", [](TestTerminal& tt) { Ring(tt, 6554); }, 4, "10%", true, LabelColour::Aqua},
    {"ring_26215_bytes", [](TestTerminal& tt) { Ring(tt, 26215); }, 4, "40%", true, LabelColour::Yellow},
    // 45875 x 100 / 65536 is 69.9996: the first red byte count is 45876.
    {"ring_45875_bytes", [](TestTerminal& tt) { Ring(tt, 45875); }, 4, "69%", true, LabelColour::Yellow},
    {"ring_45876_bytes", [](TestTerminal& tt) { Ring(tt, 45876); }, 4, "70%", true, LabelColour::Red},
    {"ring_full", [](TestTerminal& tt) { Ring(tt, 65535); }, 4, "99%", true, LabelColour::Red},
    {"logging", [](TestTerminal& tt) { tt.t.log.LogActive = true; }, 6, "logging", true, LabelColour::Yellow},
    {"not_logging", Offline, 6, "logging", false, LabelColour::Yellow},
    {"paste_just_started", [](TestTerminal& tt) { Paste(tt, 10, 1); }, 7, "[000009]", true, LabelColour::Aqua},
    {"paste_last_pending", [](TestTerminal& tt) { Paste(tt, 10, 10); }, 7, "[000000]", true, LabelColour::Aqua},
    {"paste_over", [](TestTerminal& tt) { Paste(tt, 10, 0); }, 7, "[000010]", false, LabelColour::Aqua},
    {"paste_huge", [](TestTerminal& tt) { Paste(tt, INT32_MAX, 1); }, 7, "[999999]", true, LabelColour::Aqua},
    {"paste_pos_past_end", [](TestTerminal& tt) { Paste(tt, 5, INT32_MAX); }, 7, "[000000]", true, LabelColour::Aqua},
    {"paste_line_mode",
     [](TestTerminal& tt) {
         Paste(tt, 10, 3);
         tt.ticks.Advance(501);
     },
     7, "[000007]", true, LabelColour::Lime},
    {"paste_char_mode_edge",
     [](TestTerminal& tt) {
         Paste(tt, 10, 3);
         tt.ticks.Advance(500);
     },
     7, "[000007]", true, LabelColour::Aqua},
    {"mouse_cell",
     [](TestTerminal& tt) {
         tt.t.input.MouseCol = 7;
         tt.t.input.MouseRow = 23;
     },
     8, "(07,23)", true, LabelColour::Default},
    {"mouse_clamped",
     [](TestTerminal& tt) {
         tt.t.input.MouseCol = 200;
         tt.t.input.MouseRow = 0;
     },
     8, "(80,01)", true, LabelColour::Default},
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, AfterOneTick) {
    const LabelCase& c = GetParam();
    TestTerminal tt;
    c.setup(tt);
    StatusView view;
    UpdateStatusLine(tt.t, view);
    // Labels are numbered from 1 in the table and from 0 in the view, so label 2 is Label[1].
    const StatusLabel& l = view.Label[static_cast<size_t>(c.label - 1)];
    EXPECT_EQ(l.Caption, c.text);
    EXPECT_EQ(l.Visible, c.visible);
    EXPECT_EQ(l.Colour, c.colour);
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LabelTest, ::testing::ValuesIn(kLabels), [](const auto& row) { return row.param.name; });

// Tenths are cut off, not rounded: 1099 stays 01.0s and 9999 stays 09.9s. The switch to >1min
// comes at 60999 ms, not at 60000, which still reads 60.0s.
TEST(ElapsedText, Bounds) {
    EXPECT_EQ(ElapsedText(0), "000ms");
    EXPECT_EQ(ElapsedText(999), "999ms");
    EXPECT_EQ(ElapsedText(1000), "01.0s");
    EXPECT_EQ(ElapsedText(1099), "01.0s");
    EXPECT_EQ(ElapsedText(9999), "09.9s");
    EXPECT_EQ(ElapsedText(60000), "60.0s");
    EXPECT_EQ(ElapsedText(60999), ">1min");
    EXPECT_EQ(ElapsedText(UINT32_MAX), ">1min");
}

TEST(StatusLine, IdleForAMinuteStaysOverAMinute) {
    TestTerminal tt;
    tt.GoOnline();
    StatusView view;
    tt.ticks.Advance(60998);
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Label[1].Caption, "60.9s");
    // Steps through 60999 to 61002 ms one at a time, so the text cannot fall back to seconds just
    // past the limit.
    for (int i = 0; i < 4; ++i) {
        tt.ticks.Advance(1);
        UpdateStatusLine(tt.t, view);
        EXPECT_EQ(view.Label[1].Caption, ">1min");
    }
    tt.ticks.Advance(3'600'000);
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Label[1].Caption, ">1min");
}

// The cursor's visibility after a tick at each of the given clock values.
std::string Blinks(TestTerminal& tt, StatusView& view, std::initializer_list<uint32_t> at,
                   std::function<void(uint32_t)> before = {}) {
    std::string seen;
    for (uint32_t now : at) {
        tt.ticks.Set(now);
        // Runs with the clock already set but before the tick, so a change made here is seen by
        // that same tick. An empty function is skipped.
        if (before) before(now);
        UpdateStatusLine(tt.t, view);
        seen += view.CursorVisible ? 'X' : '.';
    }
    return seen;
}

// The phase follows the clock value itself: the cursor is shown while now modulo 1000 is below
// 500. So 2499 shows it, 2500 hides it and 3000 shows it again.
TEST(Blink, ShowsInTheFirstHalfOfEachSecond) {
    TestTerminal tt;
    StatusView view;
    EXPECT_EQ(Blinks(tt, view, {2000, 2499, 2500, 2999, 3000, 3700, 4100}), "XX..X.X");
}

TEST(Blink, TouchedCursorStaysThroughOneHiddenHalf) {
    TestTerminal tt;
    StatusView view;
    Blinks(tt, view, {2000});
    // Touched during the shown half: the next hidden half still shows it,
    // and the touch is spent there, so the half after that hides it.
    tt.t.screen.TouchCursor();
    EXPECT_EQ(Blinks(tt, view, {2200, 2500, 2900, 3000, 3500}), "XXXX.");
    EXPECT_FALSE(tt.t.screen.CursorTouched());
}

TEST(Blink, NothingHappensBetweenPhaseChanges) {
    TestTerminal tt;
    StatusView view;
    Blinks(tt, view, {2600});  // starts in a hidden half: no change from the start
    EXPECT_TRUE(view.CursorVisible);
    Blinks(tt, view, {3000, 3600});
    EXPECT_FALSE(view.CursorVisible);
    tt.t.screen.TouchCursor();
    EXPECT_EQ(Blinks(tt, view, {3700, 3999}), "..") << "a touch inside the hidden half waits for the next change";
    EXPECT_TRUE(tt.t.screen.CursorTouched());
    EXPECT_EQ(Blinks(tt, view, {4000, 4500}), "X.") << "spent on the change to shown";
}

TEST(Caption, FollowsTheConnection) {
    TestTerminal tt;
    StatusView view;
    EXPECT_EQ(view.Caption, "Tessarine");
    EXPECT_EQ(view.Title, "Vexlume");
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Caption, "Tessarine   r1");
    EXPECT_EQ(view.Title, "offline");

    tt.t.link.Opened(LinkState::kAttachedHandle, "ttyUSB0", 115200, LineFlow::None, tt.t.Now());
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Caption, "ttyUSB0:115200   Tessarine   r1");
    EXPECT_EQ(view.Title, "ttyUSB0:115200");

    tt.t.link.CommState = kVerifying;
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Caption, "ttyUSB0:115200   Tessarine   r1");
    EXPECT_EQ(tt.t.display.ShownState, kVerifying);

    tt.t.link.CommState = kOffline;
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Caption, "Tessarine   r1");
    EXPECT_EQ(view.Title, "offline");
    EXPECT_EQ(tt.t.link.PortName(), "ttyUSB0") << "the display only reads the link";
}

TEST(Caption, OnlyAChangeOfStateIsShown) {
    TestTerminal tt;
    StatusView view;
    tt.t.link.Opened(LinkState::kAttachedHandle, "ttyS0", 9600, LineFlow::None, tt.t.Now());
    UpdateStatusLine(tt.t, view);
    tt.t.link.Opened(LinkState::kAttachedHandle, "ttyS0", 19200, LineFlow::None,
                     tt.t.Now());  // a new baud without a new state
    UpdateStatusLine(tt.t, view);
    EXPECT_EQ(view.Title, "ttyS0:9600");
}

// Columns and rows count from 1 and pixels from 0, so the cell starts at ((col - 1) * width, (row
// - 1) * height): column 12, row 5 gives 88, 48 with 8 x 12 cells. Column 81 is the pending wrap
// after the last column, and the cursor then stays on the cell of column 80.
TEST(CursorPlacement, CellOfTheTextCursor) {
    struct Row {
        int col, row;
        LayerRect at;
    };
    for (const Row& r : {Row{1, 1, {0, 0, 8, 12}}, Row{12, 5, {88, 48, 8, 12}}, Row{80, 24, {632, 276, 8, 12}},
                         Row{81, 24, {632, 276, 8, 12}}}) {
        TestTerminal tt;
        tt.t.screen.CurCol = r.col;
        tt.t.screen.CurRow = r.row;
        StatusView view;
        UpdateStatusLine(tt.t, view);
        EXPECT_EQ(view.CursorCell, r.at) << r.col << "," << r.row;
    }
    // A cell size other than the default shows that the placement uses the terminal's own cell:
    // column 3, row 2 gives 20, 20.
    TestTerminal wide(10, 20, false);
    wide.t.screen.CurCol = 3;
    wide.t.screen.CurRow = 2;
    StatusView view;
    UpdateStatusLine(wide.t, view);
    EXPECT_EQ(view.CursorCell, (LayerRect{20, 20, 10, 20}));
}

// A trace that notes, when the status arrives, what the polling has done.
class PollWitness final : public TraceSink {
public:
    explicit PollWitness(const ReceiveRing& ring) : ring_(ring) {}
    bool Shown() const override { return true; }
    void AddLine(std::string_view) override {}
    void SetStatus(std::string_view) override { ringAtStatus = ring_.Fill(); }
    // Starts at a value other than 0, so the test's check for 0 also fails if SetStatus is never
    // called.
    uint32_t ringAtStatus = 12345;

private:
    // Only a reference is kept, so the ring must outlive the witness. The test declares the
    // terminal first for that.
    const ReceiveRing& ring_;
};

TEST(Timer1Tick, ShowsTheStateFromBeforeItsOwnPolling) {
    TestTerminal tt;
    PollWitness witness(tt.t.rx);
    tt.t.io.trace = &witness;
    tt.GoOnline();
    tt.ticks.Advance(2500);
    tt.device.inbox = "hello";
    StatusView view;
    Timer1Timer(tt.t, view);
    EXPECT_EQ(tt.t.rx.Fill(), 5u) << "the tick polled";
    EXPECT_EQ(tt.t.link.LastRxTick, tt.ticks.Now());
    EXPECT_EQ(view.Label[1].Caption, "02.5s") << "labels come before the polling";
    EXPECT_EQ(view.Label[3].Caption, "00%");
    EXPECT_EQ(witness.ringAtStatus, 0u) << "the trace status comes before the polling";

    // The clock has not moved since the first tick received its bytes, so the elapsed time is now
    // 0.
    Timer1Timer(tt.t, view);
    EXPECT_EQ(view.Label[1].Caption, "000ms") << "the next tick shows it";
}

TEST(Timer1Tick, BreakStepsAfterThePolling) {
    TestTerminal tt;
    tt.GoOnline();
    tt.device.inbox = "x";
    tt.device.throwIn = "Read";
    RequestBreak(tt.t.link);
    StatusView view;
    Timer1Timer(tt.t, view);
    // The failed read closed the port first, so the break found no line.
    EXPECT_EQ(tt.t.link.CommState.load(), kOffline);
    EXPECT_EQ(tt.device.breaks, "");
    EXPECT_EQ(tt.t.link.BreakTimer, 15);
    EXPECT_TRUE(view.Label[4].Visible) << "the labels still showed the tick's start";
}

}  // namespace
}  // namespace vex::test

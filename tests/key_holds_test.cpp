// A held key through the window's keyboard: however the platform reports
// the auto-repeat (Qt's flag, or only the pair's shared server time), a
// function key is sent and an Alt command runs once per press, at the last
// release, a function key with the Shift of that release and a command by
// the Alt of its press; cursor keys repeat.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "session/commands/keyboard.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// How a held key's auto-repeat pairs reach the window.
enum class Repeats { Flagged, Unflagged };

// A keyboard on a test terminal that plays X11's order of events: a press,
// (release, press) pairs sharing one server time while held, the release.
struct HeldKeys {
    HeldKeys() { tt.GoOnline(); }

    KeyOutcome Event(int key, Qt::KeyboardModifiers m, bool release, bool flagged, uint64_t time) {
        KeyEvent e;
        e.key = key;
        e.modifiers = m;
        e.release = release;
        e.autoRepeat = flagged;
        e.nativeScanCode = static_cast<uint32_t>(key & 0xff) + 8;
        e.timestamp = time;
        return keys.Event(tt.t, e, false);
    }
    // Down, `pairs` auto-repeats 40 ms apart, then up with `upModifiers`.
    void Hold(int key, Qt::KeyboardModifiers m, int pairs, Repeats how, Qt::KeyboardModifiers upModifiers) {
        Event(key, m, false, false, Time());
        for (int i = 0; i < pairs; ++i) {
            Pass(40);
            const uint64_t pairTime = Time();
            Event(key, m, true, how == Repeats::Flagged, pairTime);
            Event(key, m, false, how == Repeats::Flagged, pairTime);
        }
        Pass(40);
        Event(key, upModifiers, true, false, Time());
    }
    // Time passes with the window's settle timer firing when it is due.
    void Pass(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            tt.ticks.Advance(1);
            if (keys.MsToSettle(tt.t.Now()) >= 0) keys.Settle(tt.t, false);
        }
    }
    uint64_t Time() { return 100000u + tt.ticks.Now(); }
    int Count(std::string_view what) const {
        int n = 0;
        for (size_t at = tt.device.sent.find(what); at != std::string::npos; at = tt.device.sent.find(what, at + 1))
            ++n;
        return n;
    }

    TestTerminal tt;
    KeyboardInput keys;
};

struct HoldCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers down;  // modifiers while held
    Qt::KeyboardModifiers up;    // modifiers at the last release
    Repeats repeats;
    const char* sent;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldFunctionKey : public testing::TestWithParam<HoldCase> {};

TEST_P(HeldFunctionKey, IsSentOnceWithTheShiftOfTheLastRelease) {
    const HoldCase& c = GetParam();
    HeldKeys k;
    k.Hold(c.key, c.down, 20, c.repeats, c.up);
    EXPECT_EQ(k.tt.device.sent, "") << "not before the release is known to be the last";
    k.Pass(kReleaseSettleMs);
    EXPECT_EQ(k.tt.device.sent, c.sent);
}

const HoldCase kHolds[] = {
    {"F5Flagged", Qt::Key_F5, Qt::NoModifier, Qt::NoModifier, Repeats::Flagged, "\x1b[15~"},
    {"F5Unflagged", Qt::Key_F5, Qt::NoModifier, Qt::NoModifier, Repeats::Unflagged, "\x1b[15~"},
    {"F5ShiftAtTheEnd", Qt::Key_F5, Qt::NoModifier, Qt::ShiftModifier, Repeats::Unflagged, "\x1b[28~"},
    {"F5ShiftLetGoFirst", Qt::Key_F5, Qt::ShiftModifier, Qt::NoModifier, Repeats::Flagged, "\x1b[15~"},
    {"F8Unflagged", Qt::Key_F8, Qt::NoModifier, Qt::NoModifier, Repeats::Unflagged, "\x1b[19~"},
    {"ShiftF1SendsNothing", Qt::Key_F1, Qt::ShiftModifier, Qt::ShiftModifier, Repeats::Unflagged, ""},
};
INSTANTIATE_TEST_SUITE_P(Holds, HeldFunctionKey, testing::ValuesIn(kHolds),
                         [](const testing::TestParamInfo<HoldCase>& i) { return std::string(i.param.name); });

TEST(HeldKeys, AnAltCommandRunsOncePerPress) {
    for (Repeats how : {Repeats::Flagged, Repeats::Unflagged}) {
        SCOPED_TRACE(how == Repeats::Flagged ? "flagged" : "unflagged");
        HeldKeys k;
        k.Hold(Qt::Key_Return, Qt::AltModifier, 20, how, Qt::AltModifier);
        k.Pass(kReleaseSettleMs);
        const std::vector<std::string> one = {"________________________", ""};
        EXPECT_EQ(k.tt.trace.lines, one);
    }
}

// Alt decided at the letter's press, the command run once at its release:
// in either release order, for a quick sloppy stroke, and never for a letter
// pressed before Alt.
TEST(HeldKeys, AnAltCommandIsDecidedAtThePressAndRunsAtTheRelease) {
    struct Step {
        int key;
        bool release;
    };
    const Qt::KeyboardModifiers kAlt = Qt::AltModifier, kNone = Qt::NoModifier;
    struct Order {
        const char* name;
        std::vector<std::pair<Step, Qt::KeyboardModifiers>> steps;  // each with the modifiers Qt reports
        int runs;
    } orders[] = {
        {"letter let go first",
         {{{Qt::Key_Alt, false}, kAlt},
          {{Qt::Key_Return, false}, kAlt},
          {{Qt::Key_Return, true}, kAlt},
          {{Qt::Key_Alt, true}, kNone}},
         1},
        {"Alt let go first (xdotool)",
         {{{Qt::Key_Alt, false}, kAlt},
          {{Qt::Key_Return, false}, kAlt},
          {{Qt::Key_Alt, true}, kNone},
          {{Qt::Key_Return, true}, kNone}},
         1},
        {"letter pressed before Alt",
         {{{Qt::Key_Return, false}, kNone},
          {{Qt::Key_Alt, false}, kAlt},
          {{Qt::Key_Return, true}, kAlt},
          {{Qt::Key_Alt, true}, kNone}},
         0},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        HeldKeys k;
        for (const auto& [step, modifiers] : o.steps) {
            k.Pass(5);
            k.Event(step.key, modifiers, step.release, false, k.Time());
        }
        k.Pass(kReleaseSettleMs);
        EXPECT_EQ(k.tt.trace.lines.size(), static_cast<size_t>(2 * o.runs));
    }
}

TEST(HeldKeys, ACursorKeyRepeatsWhileHeld) {
    HeldKeys k;
    k.Hold(Qt::Key_Down, Qt::NoModifier, 20, Repeats::Unflagged, Qt::NoModifier);
    k.Pass(kReleaseSettleMs);
    EXPECT_EQ(k.Count("\x1b[B"), 21);
    EXPECT_EQ(k.tt.device.sent.size(), 21u * 3u);
}

TEST(HeldKeys, TheNextKeyLetsAHeldBackReleaseGoFirst) {
    HeldKeys k;
    k.Event(Qt::Key_F5, Qt::NoModifier, false, false, 1);
    k.Event(Qt::Key_F5, Qt::NoModifier, true, false, 2);
    EXPECT_EQ(k.keys.MsToSettle(k.tt.t.Now()), static_cast<int32_t>(kReleaseSettleMs));
    k.tt.ticks.Advance(5);
    EXPECT_EQ(k.keys.MsToSettle(k.tt.t.Now()), static_cast<int32_t>(kReleaseSettleMs) - 5);
    KeyEvent a;
    a.key = Qt::Key_A;
    a.text.Assign("a");
    a.timestamp = 3;
    k.keys.Event(k.tt.t, a, false);
    EXPECT_EQ(k.tt.device.sent, "\x1b[15~a") << "in the order of the keys";
    EXPECT_EQ(k.keys.MsToSettle(k.tt.t.Now()), -1) << "a's press holds nothing back";
}

TEST(HeldKeys, QuickStrokesOfOneKeyAreEachSent) {
    // Two real strokes never share a server time; events without one (0)
    // are never taken for halves of a pair.
    for (uint64_t second : {uint64_t{0}, uint64_t{12}}) {
        SCOPED_TRACE(second);
        HeldKeys k;
        const uint64_t first = second ? 10 : 0;
        k.Event(Qt::Key_F5, Qt::NoModifier, false, false, first);
        k.Event(Qt::Key_F5, Qt::NoModifier, true, false, first);
        k.Event(Qt::Key_F5, Qt::NoModifier, false, false, second);
        k.Event(Qt::Key_F5, Qt::NoModifier, true, false, second);
        k.Pass(kReleaseSettleMs);
        EXPECT_EQ(k.Count("\x1b[15~"), 2);
    }
}

TEST(HeldKeys, AReleaseStaysHeldBackOnlyUntilItsMomentPasses) {
    HeldKeys k;
    k.Event(Qt::Key_F5, Qt::NoModifier, false, false, 1);
    k.Event(Qt::Key_F5, Qt::NoModifier, true, false, 2);
    k.tt.ticks.Advance(kReleaseSettleMs - 1);
    k.keys.Settle(k.tt.t, false);
    EXPECT_EQ(k.tt.device.sent, "");
    EXPECT_EQ(k.keys.MsToSettle(k.tt.t.Now()), 1);
    k.tt.ticks.Advance(1);
    k.keys.Settle(k.tt.t, false);
    EXPECT_EQ(k.tt.device.sent, "\x1b[15~");
    // A pair's press that comes after that is a new press, not a repeat.
    k.Event(Qt::Key_F5, Qt::NoModifier, false, false, 2);
    k.Event(Qt::Key_F5, Qt::NoModifier, true, false, 3);
    k.Pass(kReleaseSettleMs);
    EXPECT_EQ(k.Count("\x1b[15~"), 2);
}

TEST(HeldKeys, AKeyAfterTheSelectViewClosesIsTheTerminals) {
    TestTerminal tt;
    tt.GoOnline();
    KeyboardInput keys;
    KeyEvent enter;
    enter.key = Qt::Key_Return;
    enter.timestamp = 1;
    keys.Event(tt.t, enter, true);
    enter.release = true;
    EXPECT_FALSE(keys.Event(tt.t, enter, true).closeSelectView) << "held back";
    KeyEvent a;
    a.key = Qt::Key_A;
    a.text.Assign("a");
    a.timestamp = 2;
    // The view closes as the next key comes; that key, after it, is typed.
    EXPECT_TRUE(keys.Event(tt.t, a, true).closeSelectView);
    EXPECT_EQ(tt.device.sent, "a");
}

}  // namespace
}  // namespace vex::test

// The keyboard on a terminal: what reaches the port for each key in each
// connection state, local echo offline, silence during a paste and while the
// select view is open, the Alt commands and the full reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gfx_draw.h"
#include "serial/serial_port.h"
#include "session/commands/keyboard.h"
#include "terminal_fixture.h"
#include "texttools/paste_engine.h"

namespace vex::test {
namespace {

// Plays key events into HandleKeyEvent on a test terminal and looks at what they leave behind.
// Each test builds its own terminal, puts it in a connection state, and wraps it in Keys, which
// turns taps into presses, repeats and releases. The results are then read from the device's sent
// bytes, the screen, the last typed key, the trace lines or the returned outcome. Online a key
// goes to the port, offline typed characters go to the local screen, and while the port is
// verified or a paste runs they go to neither. For the full reset, Dirty first moves the state
// away from its reset values so that each step shows.
uint32_t Colour(int index) { return kPalette[index].Argb(); }

// A keyboard over a test terminal, with Qt's order of events: press, the
// auto-repeats while held, release.
struct Keys {
    // Only a reference is kept, so the terminal must outlive this object; the tests declare it
    // first.
    explicit Keys(Terminal& term) : t(term) {}

    KeyOutcome Event(int key, Qt::KeyboardModifiers m, bool release, bool repeat, std::string_view text) {
        KeyEvent e;
        e.key = key;
        e.modifiers = m;
        e.release = release;
        e.autoRepeat = repeat;
        e.text.Assign(text);
        // This is the direct call, with no settle time in between: the effect of a release can be
        // checked as soon as Up returns. The outcome is handed back but not applied, so
        // selectViewOpen changes only when a test sets it.
        return HandleKeyEvent(t, e, selectViewOpen);
    }
    KeyOutcome Down(int key, Qt::KeyboardModifiers m = Qt::NoModifier, std::string_view text = {}) {
        return Event(key, m, false, false, text);
    }
    KeyOutcome Up(int key, Qt::KeyboardModifiers m = Qt::NoModifier) { return Event(key, m, true, false, {}); }
    // Pressed, held for `repeats` auto-repeats, released.
    void Tap(int key, Qt::KeyboardModifiers m = Qt::NoModifier, std::string_view text = {}, int repeats = 0) {
        Down(key, m, text);
        // Each repeat is a flagged release followed by a flagged press, with the text on the press
        // only. With repeats = 2 the key goes down three times but has just one unflagged release.
        for (int i = 0; i < repeats; ++i) {
            Event(key, m, true, true, {});
            Event(key, m, false, true, text);
        }
        // The release carries the same modifiers as the press, which is what lets Alt() run a
        // command. A test where Alt is let go first has to spell out its events.
        Up(key, m);
    }
    void Type(std::string_view chars) {
        // With an unknown key only the text can decide what is typed. The view points at the
        // loop's own character, which lives until Tap returns.
        for (char c : chars) Tap(Qt::Key_unknown, Qt::NoModifier, std::string_view(&c, 1));
    }
    void Alt(int key) { Tap(key, Qt::AltModifier); }

    Terminal& t;
    bool selectViewOpen = false;
};

// Every kind of key that sends something when online.
void PressOneOfEach(Keys& k) {
    // The one typed character here, so callers can tell by LastKey whether it was noted; the keys
    // after it must not replace it.
    k.Type("x");
    k.Tap(Qt::Key_Up);
    k.Tap(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    k.Tap(Qt::Key_F5);
}

TEST(Keyboard, OnlineSendsWhatEachKeyEncodes) {
    TestTerminal tt;
    tt.GoOnline();
    Keys k(tt.t);
    k.Type("hi");
    k.Tap(Qt::Key_C, Qt::ControlModifier, "\x03");
    k.Tap(Qt::Key_Return, Qt::NoModifier, "\r");
    k.Tap(Qt::Key_Backspace, Qt::NoModifier, "\b");
    k.Tap(Qt::Key_Tab, Qt::NoModifier, "\t");
    k.Tap(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(tt.device.sent, "hi\x03\r\b\t\x1b");
    EXPECT_EQ(tt.t.input.LastKey, 0x1B);

    // Emptied so that the next comparison covers only the keys that follow.
    tt.device.sent.clear();
    k.Tap(Qt::Key_Up, Qt::NoModifier, {}, 2);  // held: one sequence per key-down
    k.Tap(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    k.Tap(Qt::Key_Home, Qt::ShiftModifier);
    k.Tap(Qt::Key_F5, Qt::NoModifier, {}, 5);  // held: once, on release
    k.Tap(Qt::Key_F5, Qt::ControlModifier);
    k.Tap(Qt::Key_F5, Qt::ShiftModifier);
    k.Tap(Qt::Key_F1, Qt::ShiftModifier);  // nothing in the Shift column
    // Three times Up (the press and 2 repeats), then Delete, Home, the held F5 once, Ctrl+F5 as
    // plain F5, and Shift+F5 from the shifted column.
    EXPECT_EQ(tt.device.sent, "\x1b[A\x1b[A\x1b[A\x7f\x1b[1~\x1b[15~\x1b[15~\x1b[28~");
    // The ESC typed before is still the last key, although Delete came later and carried the text
    // \x7f.
    EXPECT_EQ(tt.t.input.LastKey, 0x1B) << "only typed characters are the last key";
    EXPECT_EQ(tt.Text(1), "") << "nothing echoed online";
}

TEST(Keyboard, ASentKeyStampsTheLastWrite) {
    TestTerminal tt;
    tt.GoOnline();
    Keys k(tt.t);
    tt.ticks.Advance(500);
    k.Type("a");
    EXPECT_EQ(tt.t.link.LastTxTick, tt.ticks.Now());
    // Time moves on again, so the second check can pass only if the function key made a stamp of
    // its own.
    tt.ticks.Advance(500);
    k.Tap(Qt::Key_F12);
    EXPECT_EQ(tt.t.link.LastTxTick, tt.ticks.Now());
}

// A board that holds the line: keys wait in the write queue and leave in
// order once it lets go; one that finds the queue full is refused with a
// tone instead of vanishing without a sign.
TEST(Keyboard, HeldLineQueuesKeysAndATypedAheadOverflowSounds) {
    TestTerminal tt;
    tt.GoOnline();
    tt.t.link.Line.Flow = LineFlow::XonXoff;
    // The device takes nothing for now; the UINT32_MAX further down lets everything through.
    tt.device.room = 0;
    Keys k(tt.t);
    // Exactly as many characters as the queue holds: the last one must still fit, and without a
    // tone.
    const std::string typed(kTxQueueSize, 'k');
    k.Type(typed);
    EXPECT_EQ(TxWaiting(tt.t), kTxQueueSize);
    EXPECT_TRUE(tt.beeper.tones.empty());
    k.Type("x");
    k.Tap(Qt::Key_Up);
    // One tone for the character and one for the cursor key: the three-byte sequence counts as a
    // single refusal.
    EXPECT_EQ(tt.beeper.tones.size(), 2u);
    // A full queue is no port error, so the connection stays up.
    EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
    tt.device.room = UINT32_MAX;
    DrainPort(tt.t);
    // Neither the refused x nor any part of the Up sequence was queued.
    EXPECT_EQ(tt.device.sent, typed);
}

TEST(Keyboard, OfflineTypedCharactersActOnTheLocalScreen) {
    TestTerminal tt;
    Keys k(tt.t);
    k.Type("AB\rC");
    // The return moves to column 1 without erasing, so C replaces A and B remains; the cursor is
    // then in column 2.
    EXPECT_EQ(tt.Text(1), "CB");
    k.Tap(Qt::Key_Tab, Qt::NoModifier, "\t");
    // From column 2 the next tab stop is column 9.
    EXPECT_EQ(tt.t.screen.CurCol, 9);
    k.Tap(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(tt.t.screen.CurCol, 8);
    // The echo is the screen's, not the escape interpreter's: ESC shows nothing, the rest is text.
    k.Type("\r\x1b[2J");
    EXPECT_EQ(tt.Text(1), "[2J");
    EXPECT_EQ(tt.t.input.LastKey, 'J');

    // Cursor, editing and function keys do nothing offline.
    const std::string screen = tt.t.screen.ScreenText.Flat();
    const int col = tt.t.screen.CurCol;
    k.Tap(Qt::Key_Left);
    k.Tap(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    k.Tap(Qt::Key_F3);
    EXPECT_EQ(tt.t.screen.ScreenText.Flat(), screen);
    EXPECT_EQ(tt.t.screen.CurCol, col);
    EXPECT_EQ(tt.device.sent, "");
}

TEST(Keyboard, NothingGoesOutWhileThePortIsVerified) {
    TestTerminal tt;
    tt.GoOnline();
    tt.t.link.CommState = kVerifying;
    Keys k(tt.t);
    PressOneOfEach(k);
    EXPECT_EQ(tt.device.sent, "");
    EXPECT_EQ(tt.Text(1), "");
    // The character is noted as the last key even though it went nowhere.
    EXPECT_EQ(tt.t.input.LastKey, 'x');
}

TEST(Keyboard, NothingGoesOutDuringAPasteButAltCommandsWork) {
    for (int32_t state : {kOffline, kOnline}) {
        SCOPED_TRACE(state);
        TestTerminal tt;
        tt.GoOnline();
        tt.t.link.CommState = state;
        tt.t.paste.PasteText = "abc";
        tt.t.paste.PasteLen = 3;
        tt.t.paste.PastePos = 2;
        Keys k(tt.t);
        PressOneOfEach(k);
        EXPECT_EQ(tt.device.sent, "");
        EXPECT_EQ(tt.Text(1), "") << "no local echo either";
        EXPECT_EQ(tt.t.input.LastKey, 'x');

        k.Alt(Qt::Key_Z);
        EXPECT_EQ(tt.t.paste.PastePos, 0);
        EXPECT_EQ(tt.t.paste.PasteLen, 0);
        EXPECT_EQ(tt.t.paste.PasteText, "");
        k.Type("y");
        EXPECT_EQ(state == kOnline ? tt.device.sent : tt.Text(1), "y");
    }
}

TEST(Keyboard, TheSelectViewTakesEveryKeyAndClosesOnEnterOrEscape) {
    TestTerminal tt;
    tt.GoOnline();
    tt.Feed("text");
    Keys k(tt.t);
    k.selectViewOpen = true;
    PressOneOfEach(k);
    // Either command would erase the text checked below if it got past the view.
    k.Alt(Qt::Key_D);
    k.Alt(Qt::Key_R);
    EXPECT_EQ(tt.device.sent, "");
    EXPECT_EQ(tt.Text(1), "text");
    // Unlike during a paste or a verification, the typed x is not even noted.
    EXPECT_EQ(tt.t.input.LastKey, 0);
    EXPECT_FALSE(k.Down(Qt::Key_Return).closeSelectView);
    // Closing belongs to the release. The view still counts as open after this, since nothing here
    // applies the outcome, so Escape can be tried next.
    EXPECT_TRUE(k.Up(Qt::Key_Return).closeSelectView);
    EXPECT_TRUE(k.Up(Qt::Key_Escape).closeSelectView);
    EXPECT_FALSE(k.Up(Qt::Key_Space).closeSelectView);
    k.selectViewOpen = false;
    EXPECT_FALSE(k.Up(Qt::Key_Escape).closeSelectView);
}

TEST(Keyboard, AltCommandsOfTheMenu) {
    for (int32_t state : {kOffline, kVerifying, kOnline}) {
        SCOPED_TRACE(state);
        TestTerminal tt;
        tt.GoOnline();
        tt.t.link.CommState = state;
        Keys k(tt.t);

        tt.Receive("unread");
        k.Alt(Qt::Key_A);
        EXPECT_TRUE(tt.t.rx.Empty());

        k.Alt(Qt::Key_B);
        EXPECT_EQ(tt.t.link.BreakTimer, 0);

        GfxLayer& g = tt.t.gfx;
        // One lit pixel, a visible layer and a pen colour of its own: the first two must be undone
        // by the clear, the third must survive.
        g.Row(5)[7] = 0xFFFFFFFFu;
        g.Visible = true;
        g.PenColor = 0xFF00FF00u;
        k.Alt(Qt::Key_C);
        EXPECT_EQ(g.Row(5)[7], kGfxBlack);
        EXPECT_FALSE(g.Visible);
        EXPECT_EQ(g.PenColor, 0xFF00FF00u) << "the pen stays";

        // The text stands in row 1, the return and two line feeds lead to row 3, and the four
        // letters of more leave the cursor in column 5. Code 31 selects colour 1.
        tt.Feed("\x1b[31mtext\r\n\nmore");
        k.Alt(Qt::Key_D);
        EXPECT_EQ(tt.t.screen.ScreenText.Flat(), std::string(kScreenCols * kScreenRows, ' '));
        EXPECT_EQ(tt.t.screen.CurCol, 5) << "the cursor stays";
        EXPECT_EQ(tt.t.screen.CurRow, 3);
        EXPECT_EQ(tt.t.screen.CurFG, 1) << "the colours stay";

        EXPECT_EQ(tt.device.sent, "");
    }
}

TEST(Keyboard, TheSeparatorIsAddedWithTheTraceWindowHidden) {
    TestTerminal tt;
    tt.trace.shown = false;
    Keys k(tt.t);
    k.Alt(Qt::Key_Return);
    k.Alt(Qt::Key_Enter);
    // Each command adds two lines, the rule and a blank one, and both Enter keys do the same.
    const std::vector<std::string> expected = {"________________________", "", "________________________", ""};
    EXPECT_EQ(tt.trace.lines, expected);
    EXPECT_EQ(tt.t.display.TraceCount, 0) << "separators are not numbered";
}

// The desktop's keys, as they go down: Ctrl+Shift+V pastes the clipboard
// through the paced paste (once per press, sending no 0x16) while Ctrl+V
// still sends 0x16; Shift+Page Up opens the scrollback a page up and sends
// nothing, while Page Up still sends its sequence.
TEST(Keyboard, DesktopPasteAndScrollbackKeys) {
    TestTerminal tt;
    tt.GoOnline();
    tt.clipboard.text = "PRINT 1\n";
    Keys k(tt.t);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    k.Down(Qt::Key_V, ctrlShift, "\x16");
    k.Event(Qt::Key_V, ctrlShift, true, true, {});
    k.Event(Qt::Key_V, ctrlShift, false, true, "\x16");  // held: no second paste
    k.Up(Qt::Key_V, ctrlShift);
    EXPECT_EQ(tt.t.paste.PasteText, "PRINT 1\r");
    EXPECT_EQ(tt.device.sent.find('\x16'), std::string::npos) << "no Ctrl+V byte with the paste";
    CancelPaste(tt.t.paste);
    tt.device.sent.clear();
    k.Tap(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(tt.device.sent, "\x16");

    tt.device.sent.clear();
    const KeyOutcome page = k.Down(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_TRUE(page.openScrollback);
    EXPECT_EQ(page.scrollbackRows, -kScreenRows);
    EXPECT_FALSE(k.Up(Qt::Key_PageUp, Qt::ShiftModifier).openScrollback);
    EXPECT_EQ(tt.device.sent, "");
    EXPECT_FALSE(k.Down(Qt::Key_PageUp).openScrollback);
    EXPECT_EQ(tt.device.sent, "\x1b[5~");
}

// At the handler a release without Alt runs nothing; the window's keyboard
// (KeyHolds) gives a release the Alt of its press, so there Alt+D let go Alt
// first does run (key_holds_test.cpp).
TEST(Keyboard, AltLetGoBeforeTheKeyRunsNothing) {
    TestTerminal tt;
    tt.Feed("text");
    Keys k(tt.t);
    // Written out event by event because Tap would release D with Alt still down. Alt+D clears the
    // text layer, so the surviving text proves that the command did not run.
    k.Down(Qt::Key_Alt, Qt::AltModifier);
    k.Down(Qt::Key_D, Qt::AltModifier, "d");
    k.Up(Qt::Key_Alt, Qt::NoModifier);
    k.Up(Qt::Key_D, Qt::NoModifier);
    EXPECT_EQ(tt.Text(1), "text");
    EXPECT_EQ(tt.t.input.LastKey, 0) << "Alt with a letter types nothing";
}

// Everything the reset touches, set away from its reset value, plus what it
// must leave alone.
void Dirty(TestTerminal& tt) {
    tt.GoOnline();
    // Not the usual colour, so the reset can be seen to return to the chosen default and not to a
    // fixed number.
    tt.t.screen.DefaultFG = 3;
    tt.t.screen.DimOption = 2;
    // Sets the scroll region to rows 5 to 10, then bold, underline, reverse and dim, with
    // foreground 5 (from 35) and background 4 (from 44).
    tt.Feed("\x1b[5;10r\x1b[1;4;7;2;35;44mtext");
    tt.Receive("unread");
    tt.log.Open("session.log", {});
    tt.t.log.LogActive = true;
    tt.t.paste.PasteText = "abc";
    tt.t.paste.PasteLen = 3;
    tt.t.paste.PastePos = 2;
    tt.t.input.MouseReport = true;
    tt.t.input.MouseMode = 2;
    tt.t.screen.SavedCol = 7;
    tt.t.link.BreakTimer = 45;
    GfxLayer& g = tt.t.gfx;
    GfxInk(g, 0, 255, 0, 5);
    g.BrushColor = 0xFFFFFFFFu;
    g.PenX = 11;
    g.PenY = 12;
    g.Row(3)[3] = 0xFFFFFFFFu;
    g.Visible = true;
    // Placed last, because the text fed above moves the cursor.
    tt.t.screen.CurCol = 20;
    tt.t.screen.CurRow = 9;
}

TEST(Keyboard, FullResetInItsTenSteps) {
    TestTerminal tt;
    Dirty(tt);
    ASSERT_TRUE(tt.t.screen.CurDim && tt.t.screen.CurReverse && tt.t.screen.CurStyle != 0 && tt.t.screen.CurFG == 5 &&
                tt.t.screen.CurBG == 4);
    ASSERT_EQ(tt.t.screen.ScrollTop, 5);
    ASSERT_EQ(tt.t.gfx.PenWidth, 5);
    Keys k(tt.t);
    k.Alt(Qt::Key_R);

    // 1. the log
    EXPECT_FALSE(tt.t.log.LogActive);
    EXPECT_TRUE(tt.log.closed);
    // 2. the ring
    EXPECT_TRUE(tt.t.rx.Empty());
    // 3. the paste
    EXPECT_EQ(tt.t.paste.PastePos, 0);
    EXPECT_EQ(tt.t.paste.PasteLen, 0);
    EXPECT_EQ(tt.t.paste.PasteText, "");
    // 4. attributes and colours
    EXPECT_FALSE(tt.t.screen.CurDim);
    EXPECT_FALSE(tt.t.screen.CurReverse);
    EXPECT_EQ(tt.t.screen.CurStyle, 0);
    EXPECT_EQ(tt.t.screen.CurFG, 3);
    EXPECT_EQ(tt.t.screen.CurBG, 0);
    // 5. graphics pen and brush
    const GfxLayer& g = tt.t.gfx;
    EXPECT_EQ(g.PenColor, kGfxRed);
    EXPECT_EQ(g.PenWidth, 1);
    EXPECT_EQ(g.BrushColor, kGfxBlack);
    // 6. scroll region
    EXPECT_EQ(tt.t.screen.ScrollTop, 1);
    EXPECT_EQ(tt.t.screen.ScrollBottom, 24);
    // 7. mouse reports
    EXPECT_FALSE(tt.t.input.MouseReport);
    EXPECT_EQ(tt.t.input.MouseMode, 0);
    // 8. the text layer, erased in the default background (the colours came first)
    EXPECT_EQ(tt.t.screen.ScreenText.Flat(), std::string(kScreenCols * kScreenRows, ' '));
    EXPECT_EQ(tt.Pixel(1, 1), Colour(0));
    // 9. the graphics layer
    EXPECT_EQ(g.Row(3)[3], kGfxBlack);
    EXPECT_FALSE(g.Visible);
    // 10. the cursor
    EXPECT_EQ(tt.t.screen.CurCol, 1);
    EXPECT_EQ(tt.t.screen.CurRow, 1);
    EXPECT_TRUE(tt.t.screen.CursorTouched());

    // Left alone.
    EXPECT_EQ(tt.t.link.CommState.load(), kOnline);
    EXPECT_EQ(tt.t.link.CommHandle.load(), LinkState::kAttachedHandle);
    EXPECT_EQ(tt.t.link.Mode, LinkMode::Attached);
    EXPECT_EQ(tt.t.link.BreakTimer, 45);
    EXPECT_EQ(tt.t.screen.SavedCol, 7);
    EXPECT_EQ(g.PenX, 11);
    EXPECT_EQ(g.PenY, 12);
    EXPECT_EQ(tt.t.screen.DimOption, 2);
    EXPECT_EQ(tt.t.screen.DefaultFG, 3);
    EXPECT_EQ(tt.device.sent, "");
}

TEST(Keyboard, FullResetKeepsHalfCollectedSequences) {
    TestTerminal tt;
    tt.Feed("\x1b[1");
    ASSERT_TRUE(tt.t.escFilter.EscActive);
    Keys k(tt.t);
    k.Alt(Qt::Key_R);
    EXPECT_TRUE(tt.t.escFilter.EscActive);
    // Completes the sequence begun before the reset: the 1 and the 2 join to 12, so the cursor
    // goes to row 12, column 3. Had the reset dropped the first half, these characters would have
    // appeared as text.
    tt.Feed("2;3H");
    EXPECT_EQ(tt.t.screen.CurRow, 12);
    EXPECT_EQ(tt.t.screen.CurCol, 3);
}

}  // namespace
}  // namespace vex::test

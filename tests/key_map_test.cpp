// The key encodings: every row of the key-down, function-key and Alt-command
// tables under each modifier, auto-repeat, and the typed characters.
#include <gtest/gtest.h>

#include <string>

#include "input/key_map.h"

namespace vex::test {
namespace {

// Builds key events by hand, passes them to MapKey and compares the result as text, so a failure
// prints the route and the bytes instead of an opaque struct. Press and Release make the events
// through Event. Show renders the action that came back, while Seq, Typed and Cmd render the
// expected one in the same wording, so the two sides must change together. The table tests run
// their rows under several modifiers, with presses, releases and auto-repeats. The last two tests
// call ClosesSelectView and KeyTextBytes directly.
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Empty text stands for a platform that supplied none, so MapKey has only the key code and
// modifiers to go by.
KeyEvent Event(int key, Qt::KeyboardModifiers m, bool release, bool repeat = false, std::string_view text = {}) {
    KeyEvent e;
    e.key = key;
    e.modifiers = m;
    e.release = release;
    e.autoRepeat = repeat;
    e.text.Assign(text);
    return e;
}
// Here repeat comes after text, so a repeat without text is written Press(key, m, {}, true); in
// Release it is the third argument.
KeyEvent Press(int key, Qt::KeyboardModifiers m = kNone, std::string_view text = {}, bool repeat = false) {
    return Event(key, m, false, repeat, text);
}
KeyEvent Release(int key, Qt::KeyboardModifiers m = kNone, bool repeat = false) { return Event(key, m, true, repeat); }

// PrintToString quotes a std::string and escapes its control bytes, which keeps ESC and DEL
// readable in the messages.
std::string Bytes(const KeyAction& a) { return std::string(a.bytes.View()); }

// A readable form of an action for the failure messages.
std::string Show(const KeyAction& a) {
    // A route outside these cases ends as "?", which matches no expected string and so fails the
    // check. Bytes are shown for Typed and Sequence only; a Command is compared by its number
    // alone.
    switch (a.route) {
        case KeyRoute::Nothing: return "nothing";
        case KeyRoute::Typed: return "typed " + testing::PrintToString(Bytes(a));
        case KeyRoute::Sequence: return "sequence " + testing::PrintToString(Bytes(a));
        case KeyRoute::Command: return "command " + std::to_string(static_cast<int>(a.command));
    }
    return "?";
}
// The prefix is part of the comparison: DEL sent as a sequence and DEL sent as a typed character
// have equal bytes but unequal strings.
std::string Seq(std::string_view bytes) { return "sequence " + testing::PrintToString(std::string(bytes)); }
std::string Typed(std::string_view bytes) { return "typed " + testing::PrintToString(std::string(bytes)); }
std::string Cmd(KeyCommand c) { return "command " + std::to_string(static_cast<int>(c)); }

TEST(KeyMap, CursorAndEditingKeysSendOnEveryKeyDown) {
    struct Row {
        int key;
        const char* sent;
    };
    const Row rows[] = {
        {Qt::Key_PageUp, "\x1b[5~"}, {Qt::Key_PageDown, "\x1b[6~"}, {Qt::Key_End, "\x1b[4~"},
        {Qt::Key_Home, "\x1b[1~"},   {Qt::Key_Left, "\x1b[D"},      {Qt::Key_Up, "\x1b[A"},
        {Qt::Key_Right, "\x1b[C"},   {Qt::Key_Down, "\x1b[B"},      {Qt::Key_Insert, "\x1b[2~"},
        {Qt::Key_Delete, "\x7f"},
    };
    // Modifiers must not alter the bytes. Ten keys under six modifier sets, less the skipped
    // Shift+Page Up, make 59 combinations.
    const Qt::KeyboardModifiers mods[] = {kNone, kShift, kCtrl, kAlt, kShift | kCtrl | kAlt, Qt::KeypadModifier};
    for (const Row& r : rows) {
        for (Qt::KeyboardModifiers m : mods) {
            if (r.key == Qt::Key_PageUp && m == kShift) continue;  // the scrollback's key, below
            // std::hex stays set on the message, so the modifiers are printed in hex as well.
            SCOPED_TRACE(testing::Message() << "key " << std::hex << r.key << " modifiers " << m.toInt());
            EXPECT_EQ(Show(MapKey(Press(r.key, m))), Seq(r.sent));
            EXPECT_EQ(Show(MapKey(Press(r.key, m, {}, true))), Seq(r.sent)) << "auto-repeat";
            // The key-down has already sent the bytes; a release that sent them too would double
            // every tap.
            EXPECT_EQ(Show(MapKey(Release(r.key, m))), "nothing");
        }
    }
    // The platform's text for Delete is DEL too, but it is the sequence, not a typed character.
    EXPECT_EQ(Show(MapKey(Press(Qt::Key_Delete, kNone, "\x7f"))), Seq("\x7f"));
    // Shift+Page Up alone opens the scrollback, once per press.
    EXPECT_EQ(Show(MapKey(Press(Qt::Key_PageUp, kShift))), Cmd(KeyCommand::ScrollbackPage));
    // The repeat must not fall back to the plain Page Up sequence either.
    EXPECT_EQ(Show(MapKey(Press(Qt::Key_PageUp, kShift, {}, true))), "nothing");
}

TEST(KeyMap, FunctionKeysSendOnceOnRelease) {
    struct Row {
        int key;
        const char* plain;
        const char* shifted;
    };
    const Row rows[] = {
        {Qt::Key_F1, "\x1b[11~", ""},         {Qt::Key_F2, "\x1b[12~", ""},
        {Qt::Key_F3, "\x1b[13~", "\x1b[25~"}, {Qt::Key_F4, "\x1b[14~", "\x1b[26~"},
        {Qt::Key_F5, "\x1b[15~", "\x1b[28~"}, {Qt::Key_F6, "\x1b[17~", "\x1b[29~"},
        {Qt::Key_F7, "\x1b[18~", "\x1b[31~"}, {Qt::Key_F8, "\x1b[19~", "\x1b[32~"},
        {Qt::Key_F9, "\x1b[20~", "\x1b[33~"}, {Qt::Key_F10, "\x1b[21~", "\x1b[34~"},
        {Qt::Key_F11, "\x1b[23~", ""},        {Qt::Key_F12, "\x1b[24~", ""},
    };
    // An empty column means the key sends nothing. Shift alone picks the column: F5 gives \x1b[15~
    // plain or with Ctrl or Alt, and \x1b[28~ once Shift is held.
    auto expect = [](const char* s) { return *s ? Seq(s) : std::string("nothing"); };
    for (const Row& r : rows) {
        // Qt numbers the function keys consecutively, so Key_F5 - Key_F1 + 1 gives 5.
        SCOPED_TRACE(testing::Message() << "F" << (r.key - Qt::Key_F1 + 1));
        EXPECT_EQ(Show(MapKey(Release(r.key))), expect(r.plain));
        EXPECT_EQ(Show(MapKey(Release(r.key, kCtrl))), expect(r.plain)) << "Ctrl";
        EXPECT_EQ(Show(MapKey(Release(r.key, kAlt))), expect(r.plain)) << "Alt";
        EXPECT_EQ(Show(MapKey(Release(r.key, kShift))), expect(r.shifted)) << "Shift";
        EXPECT_EQ(Show(MapKey(Release(r.key, kShift | kCtrl | kAlt))), expect(r.shifted)) << "Shift+Ctrl+Alt";
        // Held down: the presses and the releases in between repeats send nothing.
        EXPECT_EQ(Show(MapKey(Press(r.key))), "nothing");
        EXPECT_EQ(Show(MapKey(Press(r.key, kNone, {}, true))), "nothing");
        EXPECT_EQ(Show(MapKey(Release(r.key, kNone, true))), "nothing");
    }
}

TEST(KeyMap, AltCommandsRunOnReleaseWithAltHeld) {
    struct Row {
        int key;
        KeyCommand command;
    };
    const Row rows[] = {
        {Qt::Key_Return, KeyCommand::TraceSeparator},
        {Qt::Key_Enter, KeyCommand::TraceSeparator},
        {Qt::Key_A, KeyCommand::ClearRing},
        {Qt::Key_B, KeyCommand::Break},
        {Qt::Key_C, KeyCommand::ClearGfx},
        {Qt::Key_D, KeyCommand::ClearText},
        {Qt::Key_P, KeyCommand::PasteClipboard},
        {Qt::Key_R, KeyCommand::Reset},
        {Qt::Key_Z, KeyCommand::CancelPaste},
        {Qt::Key_X, KeyCommand::HexView},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << r.key);
        EXPECT_EQ(Show(MapKey(Release(r.key, kAlt))), Cmd(r.command));
        // Alt is enough; extra Shift and Ctrl do not block the command.
        EXPECT_EQ(Show(MapKey(Release(r.key, kAlt | kShift | kCtrl))), Cmd(r.command));
        // Alt let go first, the press itself, and a held key's repeats do nothing.
        EXPECT_EQ(Show(MapKey(Release(r.key))), "nothing");
        // The press carries text, so this also shows that Alt keeps it from being typed.
        EXPECT_EQ(Show(MapKey(Press(r.key, kAlt, "x"))), "nothing");
        EXPECT_EQ(Show(MapKey(Release(r.key, kAlt, true))), "nothing");
    }
    // Alt with a key outside the table has no command to run.
    EXPECT_EQ(Show(MapKey(Release(Qt::Key_E, kAlt))), "nothing");
    EXPECT_EQ(Show(MapKey(Release(Qt::Key_Escape, kAlt))), "nothing");
}

TEST(KeyMap, TypedCharacters) {
    struct Row {
        KeyEvent e;
        std::string expected;
    };
    // Ctrl with a letter gives the letter's place in the alphabet, C as 0x03 and Z as 0x1a,
    // whether or not the platform supplies text. Backtab yields the same byte as Tab.
    const Row rows[] = {
        {Press(Qt::Key_A, kNone, "a"), Typed("a")},
        {Press(Qt::Key_A, kShift, "A"), Typed("A")},
        {Press(Qt::Key_A, kNone, "a", true), Typed("a")},  // repeats while held
        {Press(Qt::Key_C, kCtrl, "\x03"), Typed("\x03")},
        {Press(Qt::Key_C, kCtrl), Typed("\x03")},  // no text from the platform
        {Press(Qt::Key_Z, kCtrl | kShift), Typed("\x1a")},
        {Press(Qt::Key_Return, kNone, "\r"), Typed("\r")},
        {Press(Qt::Key_Enter, Qt::KeypadModifier, "\r"), Typed("\r")},
        {Press(Qt::Key_Return, kCtrl), Typed("\r")},
        {Press(Qt::Key_Backspace, kNone, "\b"), Typed("\b")},
        {Press(Qt::Key_Backspace, kShift), Typed("\b")},
        {Press(Qt::Key_Tab, kNone, "\t"), Typed("\t")},
        {Press(Qt::Key_Backtab, kShift), Typed("\t")},
        {Press(Qt::Key_Escape, kNone, "\x1b"), Typed("\x1b")},
        {Press(Qt::Key_Eacute, kNone, "\xe9"), Typed("\xe9")},
        {Press(Qt::Key_1, Qt::KeypadModifier, "1"), Typed("1")},
        {Press(Qt::Key_A, kAlt, "a"), "nothing"},  // Alt types nothing
        {Press(Qt::Key_Return, kAlt, "\r"), "nothing"},
        {Press(Qt::Key_Shift, kShift), "nothing"},
        {Press(Qt::Key_Alt, kAlt), "nothing"},
        {Press(Qt::Key_F5), "nothing"},
        {Release(Qt::Key_A), "nothing"},
        {Release(Qt::Key_Return), "nothing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << r.e.key << " modifiers " << r.e.modifiers.toInt());
        EXPECT_EQ(Show(MapKey(r.e)), r.expected);
    }
}

// Only the final release counts, whatever the modifiers: neither the press nor the release inside
// an auto-repeat closes the view.
TEST(KeyMap, EnterOrEscapeReleasedClosesTheSelectView) {
    EXPECT_TRUE(ClosesSelectView(Release(Qt::Key_Return)));
    EXPECT_TRUE(ClosesSelectView(Release(Qt::Key_Enter)));
    EXPECT_TRUE(ClosesSelectView(Release(Qt::Key_Escape, kShift)));
    EXPECT_FALSE(ClosesSelectView(Press(Qt::Key_Return)));
    EXPECT_FALSE(ClosesSelectView(Release(Qt::Key_Escape, kNone, true)));
    EXPECT_FALSE(ClosesSelectView(Release(Qt::Key_F5)));
}

TEST(KeyMap, TextBytesAreWindows1252) {
    EXPECT_EQ(std::string(KeyTextBytes(u"aZ~\x7f").View()), "aZ~\x7f");
    // From U+00A0 to U+00FF the byte equals the code point.
    EXPECT_EQ(std::string(KeyTextBytes(u"\u00e9\u00ff\u00a0").View()), "\xe9\xff\xa0");
    // Bytes 0x80 to 0x9f need a lookup instead: the euro sign U+20AC becomes 0x80.
    EXPECT_EQ(std::string(KeyTextBytes(u"\u20ac\u2026\u0178").View()), "\x80\x85\x9f");
    // Not in the code page: left out, the rest kept.
    EXPECT_EQ(std::string(KeyTextBytes(u"x\u4e2dy\U0001F600z").View()), "xyz");
}

}  // namespace
}  // namespace vex::test

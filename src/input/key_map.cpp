#include "input/key_map.h"

#include "base/code_pages.h"

namespace vex {

namespace {

// Keys that act when they go down; modifiers do not change what they send.
struct KeyDownRow {
    int key;
    std::string_view sequence;
};
constexpr KeyDownRow kKeyDownKeys[] = {
    {Qt::Key_PageUp, "\x1b[5~"}, {Qt::Key_PageDown, "\x1b[6~"}, {Qt::Key_End, "\x1b[4~"},  {Qt::Key_Home, "\x1b[1~"},
    {Qt::Key_Left, "\x1b[D"},    {Qt::Key_Up, "\x1b[A"},        {Qt::Key_Right, "\x1b[C"}, {Qt::Key_Down, "\x1b[B"},
    {Qt::Key_Insert, "\x1b[2~"}, {Qt::Key_Delete, "\x7f"},
};

// Function keys act when they come up; Shift picks the second column, where
// an empty entry sends nothing. Ctrl and Alt change nothing.
struct FunctionKeyRow {
    int key;
    std::string_view plain;
    std::string_view shifted;
};
constexpr FunctionKeyRow kFunctionKeys[] = {
    {Qt::Key_F1, "\x1b[11~", ""},          {Qt::Key_F2, "\x1b[12~", ""},         {Qt::Key_F3, "\x1b[13~", "\x1b[25~"},
    {Qt::Key_F4, "\x1b[14~", "\x1b[26~"},  {Qt::Key_F5, "\x1b[15~", "\x1b[28~"}, {Qt::Key_F6, "\x1b[17~", "\x1b[29~"},
    {Qt::Key_F7, "\x1b[18~", "\x1b[31~"},  {Qt::Key_F8, "\x1b[19~", "\x1b[32~"}, {Qt::Key_F9, "\x1b[20~", "\x1b[33~"},
    {Qt::Key_F10, "\x1b[21~", "\x1b[34~"}, {Qt::Key_F11, "\x1b[23~", ""},        {Qt::Key_F12, "\x1b[24~", ""},
};

// Keys whose character is fixed, whatever text the platform attaches to
// them (some leave it empty, Shift+Tab in particular).
struct TypedKeyRow {
    int key;
    uint8_t ch;
};
constexpr TypedKeyRow kTypedKeys[] = {
    {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},   {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},    {Qt::Key_Backtab, 0x09}, {Qt::Key_Escape, 0x1B},
};

struct CommandRow {
    int key;
    KeyCommand command;
};
constexpr CommandRow kAltCommands[] = {
    {Qt::Key_Return, KeyCommand::TraceSeparator},
    {Qt::Key_Enter, KeyCommand::TraceSeparator},
    {Qt::Key_A, KeyCommand::ClearRing},
    {Qt::Key_B, KeyCommand::Break},
    {Qt::Key_C, KeyCommand::ClearGfx},
    {Qt::Key_D, KeyCommand::ClearText},
    {Qt::Key_P, KeyCommand::PasteClipboard},
    {Qt::Key_R, KeyCommand::Reset},
    {Qt::Key_Z, KeyCommand::CancelPaste},
    {Qt::Key_H, KeyCommand::Scrollback},
    {Qt::Key_1, KeyCommand::Macro1},
    {Qt::Key_2, KeyCommand::Macro2},
    {Qt::Key_3, KeyCommand::Macro3},
    {Qt::Key_4, KeyCommand::Macro4},
    {Qt::Key_5, KeyCommand::Macro5},
    {Qt::Key_6, KeyCommand::Macro6},
    {Qt::Key_7, KeyCommand::Macro7},
    {Qt::Key_8, KeyCommand::Macro8},
    {Qt::Key_9, KeyCommand::Macro9},
    {Qt::Key_0, KeyCommand::Macro10},
    {Qt::Key_Minus, KeyCommand::Macro11},
    {Qt::Key_Equal, KeyCommand::Macro12},
    {Qt::Key_X, KeyCommand::HexView},
};

template <typename Row, size_t N>
const Row* Find(const Row (&rows)[N], int key) {
    for (const Row& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

KeyAction Send(KeyRoute route, std::string_view bytes) {
    KeyAction a;
    if (bytes.empty()) return a;
    a.route = route;
    a.bytes.Assign(bytes);
    return a;
}

KeyAction Typed(uint8_t ch) {
    KeyAction a;
    a.route = KeyRoute::Typed;
    a.bytes.Set(ch);
    return a;
}

KeyAction Command(KeyCommand command) {
    KeyAction a;
    a.route = KeyRoute::Command;
    a.command = command;
    return a;
}

KeyAction KeyDown(const KeyEvent& e) {
    // The desktop's paste and scrollback keys; Ctrl+V alone still types 0x16
    // and Page Up alone still sends its sequence. A held key runs once.
    const Qt::KeyboardModifiers mods = e.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e.key == Qt::Key_V && mods == (Qt::ShiftModifier | Qt::ControlModifier))
        return e.autoRepeat ? KeyAction{} : Command(KeyCommand::DesktopPaste);
    if (e.key == Qt::Key_PageUp && mods == Qt::ShiftModifier)
        return e.autoRepeat ? KeyAction{} : Command(KeyCommand::ScrollbackPage);
    if (const KeyDownRow* r = Find(kKeyDownKeys, e.key)) return Send(KeyRoute::Sequence, r->sequence);
    // Alt with a key types nothing: it is the way to the local commands.
    if (e.modifiers & Qt::AltModifier) return {};
    if (const TypedKeyRow* r = Find(kTypedKeys, e.key)) return Typed(r->ch);
    if (!e.text.Empty()) return Send(KeyRoute::Typed, e.text.View());
    // A platform that gives Ctrl with a letter no text still types its control character.
    if ((e.modifiers & Qt::ControlModifier) && e.key >= Qt::Key_A && e.key <= Qt::Key_Z)
        return Typed(static_cast<uint8_t>(e.key - Qt::Key_A + 1));
    return {};
}

KeyAction KeyUp(const KeyEvent& e) {
    // The releases in between a held key's repeats are not the real one.
    if (e.autoRepeat) return {};
    if (const FunctionKeyRow* r = Find(kFunctionKeys, e.key))
        return Send(KeyRoute::Sequence, (e.modifiers & Qt::ShiftModifier) ? r->shifted : r->plain);
    if (!(e.modifiers & Qt::AltModifier)) return {};
    if (const CommandRow* r = Find(kAltCommands, e.key)) return Command(r->command);
    return {};
}

}  // namespace

int MacroOf(KeyCommand command) {
    const int n = static_cast<int>(command) - static_cast<int>(KeyCommand::Macro1) + 1;
    return n >= 1 && n <= 12 ? n : 0;
}

KeyAction MapKey(const KeyEvent& e) { return e.release ? KeyUp(e) : KeyDown(e); }

bool ClosesSelectView(const KeyEvent& e) {
    return e.release && !e.autoRepeat && (e.key == Qt::Key_Return || e.key == Qt::Key_Enter || e.key == Qt::Key_Escape);
}

bool ClosesScrollback(const KeyEvent& e) { return e.release && !e.autoRepeat && e.key == Qt::Key_Escape; }

ShortString KeyTextBytes(std::u16string_view text) {
    ShortString out;
    for (char16_t c : text) {
        if (out.Full()) break;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.Push(static_cast<uint8_t>(c));
            continue;
        }
        for (int b = 0x80; b < 0xA0; ++b) {
            if (Cp1252ToUnicode(static_cast<uint8_t>(b)) == c) {
                out.Push(static_cast<uint8_t>(b));
                break;
            }
        }
    }
    return out;
}

}  // namespace vex

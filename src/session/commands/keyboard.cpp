#include "session/commands/keyboard.h"

#include "base/terminal_types.h"
#include "model/terminal.h"
#include "serial/serial_port.h"
#include "session/commands/keyboard_commands.h"
#include "text/text_screen.h"
#include "texttools/macro_engine.h"

namespace vex {

namespace {

constexpr int kKeyRefusedHz = 880;
constexpr int kKeyRefusedMs = 40;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// The paste engine and a file transfer write alone: keys would interleave
// with their bytes; and a key typed into a listing being captured would end
// up in the file. A macro holds the keys through its pauses too.
bool KeysHeld(const Terminal& t) {
    return t.paste.PastePos != 0 || t.link.TransferHold || t.listing.Phase != ListingPhase::Idle || MacroRunning(t);
}

bool PortTakesKeys(const Terminal& t) { return t.link.CommState.load() == kOnline && !KeysHeld(t); }

// A key the write queue has no room for (a board has held the line while
// thousands of keys were typed) is refused with a short tone, so it is not
// lost without a sign.
// True when the bytes were taken.
bool SendKey(Terminal& t, const ShortString& s) {
    if (WritePort(t, s)) return true;
    if (t.link.CommState.load() == kOnline && !t.link.TxQueue.Fits(s.len))
        t.io.beeper->Beep(kKeyRefusedHz, kKeyRefusedMs);
    return false;
}

void SendKeySequence(Terminal& t, const ShortString& sequence) {
    if (PortTakesKeys(t) && !sequence.Empty()) SendKey(t, sequence);
}

// A typed byte as it goes out: Enter's CR as the board's line end wants it.
ShortString TypedBytes(const Terminal& t, uint8_t key) {
    ShortString s;
    if (key != kCr || t.discipline.Enter == EnterSends::Cr) {
        s.Set(key);
    } else if (t.discipline.Enter == EnterSends::Lf) {
        s.Set(kLf);
    } else {
        s.Set(kCr);
        s.Push(kLf);
    }
    return s;
}

// Local echo: what went out is shown as the board would have echoed it,
// through the received line-end map (whose memory it shares, as an echo
// would), straight to the screen and the log: a typed ESC must not start a
// sequence that would swallow what the board sends next.
void EchoLocally(Terminal& t, const ShortString& sent) {
    for (int i = 0; i < sent.len; ++i) {
        uint8_t mapped[2];
        const int n = t.discipline.In.Map(sent.data[i], mapped);
        for (int j = 0; j < n; ++j) OutputChar(t, mapped[j]);
    }
}

}  // namespace

void FormKeyPress(Terminal& t, uint8_t key) {
    t.input.LastKey = key;
    if (KeysHeld(t)) return;
    switch (t.link.CommState.load()) {
        case kOffline: OutputChar(t, key); break;
        case kOnline: {
            const ShortString s = TypedBytes(t, key);
            if (SendKey(t, s) && t.discipline.LocalEcho) EchoLocally(t, s);
            break;
        }
        default: break;
    }
}

void WMKeyDown(Terminal& t, const KeyEvent& e) {
    const KeyAction a = MapKey(e);
    if (a.route == KeyRoute::Command) RunKeyCommand(t, a.command);
    if (a.route == KeyRoute::Sequence) SendKeySequence(t, a.bytes);
    if (a.route == KeyRoute::Typed)
        for (int i = 0; i < a.bytes.len; ++i) FormKeyPress(t, a.bytes[i]);
}

void FormKeyUp(Terminal& t, const KeyEvent& e) {
    const KeyAction a = MapKey(e);
    if (a.route == KeyRoute::Command) RunKeyCommand(t, a.command);
    if (a.route == KeyRoute::Sequence) SendKeySequence(t, a.bytes);
}

KeyOutcome HandleKeyEvent(Terminal& t, const KeyEvent& e, bool selectViewOpen) {
    if (selectViewOpen) return {.closeSelectView = ClosesSelectView(e)};
    if (e.release)
        FormKeyUp(t, e);
    else
        WMKeyDown(t, e);
    const KeyCommand command = MapKey(e).command;
    if (command == KeyCommand::ScrollbackPage) return {.openScrollback = true, .scrollbackRows = -kScreenRows};
    if (!e.release) return {};
    return {.openScrollback = command == KeyCommand::Scrollback, .openHexView = command == KeyCommand::HexView};
}

KeyOutcome KeyboardInput::Act(Terminal& t, const KeyEvents& events, bool selectViewOpen, bool scrollbackOpen) {
    KeyOutcome outcome;
    for (const KeyEvent& e : events) {
        if (scrollbackOpen) {
            if (ClosesScrollback(e)) {
                outcome.closeScrollback = true;
                scrollbackOpen = false;
            }
            continue;
        }
        const KeyOutcome one = HandleKeyEvent(t, e, selectViewOpen);
        if (one.openScrollback) outcome.openScrollback = true;
        outcome.scrollbackRows += one.scrollbackRows;
        if (one.openHexView) outcome.openHexView = true;
        if (one.closeSelectView) {
            outcome.closeSelectView = true;
            // The view is gone: what follows is the terminal's again.
            selectViewOpen = false;
        }
    }
    return outcome;
}

KeyOutcome KeyboardInput::Event(Terminal& t, const KeyEvent& e, bool selectViewOpen, bool scrollbackOpen) {
    return Act(t, holds_.Take(e, t.Now()), selectViewOpen, scrollbackOpen);
}

KeyOutcome KeyboardInput::Settle(Terminal& t, bool selectViewOpen, bool scrollbackOpen) {
    return Act(t, holds_.Settle(t.Now()), selectViewOpen, scrollbackOpen);
}

int32_t KeyboardInput::MsToSettle(uint32_t now) const { return holds_.MsToSettle(now); }

}  // namespace vex

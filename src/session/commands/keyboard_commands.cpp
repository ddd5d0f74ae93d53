#include "session/commands/keyboard_commands.h"

#include "graphics/gfx_actions.h"
#include "model/terminal.h"
#include "model/trace_line.h"
#include "serial/break_signal.h"
#include "text/output_log.h"
#include "text/text_screen.h"
#include "texttools/listing_capture.h"
#include "texttools/macro_engine.h"
#include "texttools/macro_text.h"
#include "texttools/paste_engine.h"

namespace vex {

namespace {

void ClearTextLayer(Terminal& t) { ClearArea(t.screen, t.text, 1, 1, kScreenCols, kScreenRows); }

constexpr int kMacroRefusedHz = 440;
constexpr int kMacroRefusedMs = 60;

// The macro of an Alt key, from the settings (a profile's first). One that
// cannot go now (offline, a paste running) or has no text sounds a low
// tone, as a key the port refuses does; a text refused when it was saved
// by hand in the file is said in a message.
void SendMacroKey(Terminal& t, int n) {
    const std::optional<std::string> text = t.io.settings->ReadString(MacroSettingName(n));
    std::string why;
    if (StartMacro(t, text.value_or(std::string()), &why)) return;
    if (text && !MacroTextProblem(*text).empty())
        t.io.messages->Show("The macro of " + MacroKeyName(n) + " is not sent: " + why);
    else
        t.io.beeper->Beep(kMacroRefusedHz, kMacroRefusedMs);
}

}  // namespace

void RunKeyCommand(Terminal& t, KeyCommand command) {
    switch (command) {
        case KeyCommand::None: break;
        case KeyCommand::TraceSeparator: AddTraceSeparator(*t.io.trace); break;
        case KeyCommand::ClearRing: t.rx.Clear(); break;
        case KeyCommand::Break: RequestBreak(t.link); break;
        case KeyCommand::ClearGfx: GfxClearLayer(t.gfx); break;
        case KeyCommand::ClearText: ClearTextLayer(t); break;
        case KeyCommand::PasteClipboard:
        case KeyCommand::DesktopPaste: PasteFromClipboard(t.paste, t.pasteOptions, *t.io.clipboard); break;
        case KeyCommand::Reset: FullReset(t); break;
        case KeyCommand::CancelPaste:
            CancelPaste(t.paste);
            CancelListing(t.listing);  // the one cancel key for whatever runs
            CancelMacro(t.macro);
            break;
        case KeyCommand::Scrollback:
        case KeyCommand::ScrollbackPage:
        case KeyCommand::HexView: break;  // a view of the window's own; the terminal has nothing to do
        default:
            if (const int n = MacroOf(command)) SendMacroKey(t, n);
            break;
    }
}

void FullReset(Terminal& t) {
    StopLog(t.log, *t.io.log);
    t.rx.Clear();
    CancelPaste(t.paste);
    CancelListing(t.listing);
    CancelMacro(t.macro);
    // Before the clear: the screen is erased in the default background.
    t.screen.ResetPen();
    GfxResetPen(t.gfx);
    t.screen.ResetScrollRegion();
    t.input.MouseReport = false;
    t.input.MouseMode = 0;
    ClearTextLayer(t);
    GfxClearLayer(t.gfx);
    GotoXY(t.screen, 1, 1);
}

}  // namespace vex

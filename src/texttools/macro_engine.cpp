#include "texttools/macro_engine.h"

#include <algorithm>

#include "model/terminal.h"
#include "texttools/macro_text.h"
#include "texttools/paste_engine.h"

namespace vex {

namespace {

void EndMacro(MacroState& m) { m = MacroState{}; }

// The next piece once the paste of the last has ended and its pause is
// over; the interval Timer3 needs meanwhile.
int32_t Step(MacroState& m, PasteState& paste, const PasteOptions& options, TickSource& ticks, int32_t interval) {
    if (!m.Running || paste.PastePos != 0) return interval;
    if (m.Next >= m.Pieces.size()) {
        EndMacro(m);
        return interval;
    }
    MacroState::Piece& piece = m.Pieces[m.Next];
    if (!m.Pausing) {
        m.Pausing = true;
        m.PauseFrom = ticks.GetTickCount();
    }
    const uint32_t waited = Elapsed(ticks, m.PauseFrom);
    if (waited < piece.pauseMs) return std::min<int32_t>(interval, static_cast<int32_t>(piece.pauseMs - waited));
    m.Pausing = false;
    ++m.Next;
    // The paste engine's own start: the bytes are the macro's as written,
    // control bytes included (a Ctrl-C to the board), so they go past the
    // paste's normalisation; its pacing takes any bytes.
    if (!piece.bytes.empty()) StartNormalisedPaste(paste, options, std::move(piece.bytes));
    // The piece's first byte goes at the paste's quick pace, not the idle one.
    return std::min(interval, kPasteCharIntervalMs);
}

}  // namespace

bool StartMacro(Terminal& t, std::string_view text, std::string* why) {
    auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const MacroParse parsed = ParseMacroText(text);
    if (parsed.problem) return refuse(MacroTextProblem(text));
    if (parsed.pieces.empty()) return refuse("the macro is empty");
    if (t.link.CommState.load() != kOnline) return refuse("offline: a macro is sent only while connected");
    if (t.paste.PastePos != 0 || t.paste.PasteLoading || t.macro.Running)
        return refuse("a paste or another macro is being sent");
    if (t.link.TransferHold) return refuse("a file transfer runs");
    // Its bytes would end up in the listing's file.
    if (t.listing.Phase != ListingPhase::Idle) return refuse("a listing is being saved");
    MacroState& m = t.macro;
    EndMacro(m);
    for (const MacroPiece& p : parsed.pieces) m.Pieces.push_back({p.pauseMs, p.bytes});
    m.Running = true;
    Step(m, t.paste, t.pasteOptions, *t.io.ticks, kPasteCharIntervalMs);
    return true;
}

bool MacroRunning(const Terminal& t) { return t.macro.Running; }

int32_t MacroTimer(MacroState& macro, PasteState& paste, const PasteOptions& options, TickSource& ticks,
                   int32_t interval) {
    return Step(macro, paste, options, ticks, interval);
}

void CancelMacro(MacroState& macro) { EndMacro(macro); }

}  // namespace vex

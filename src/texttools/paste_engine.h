// The paste: starting one from the clipboard or a text file, cancelling it,
// and the pacing that feeds it to the port on every tick of Timer3. All on
// the GUI thread: the window's paste entries and keyboard commands call the
// first ones, its Timer3 the last.
//
// The pace follows the board's echo (texttools/paste_echo): at most a
// window of bytes out that have not come back, the next one as soon as an
// echo frees room, and after a CR nothing until the line is over (its echo,
// then the board's answer or a quiet as long as its own time per line).
// Every paste starts by probing at the plain character pace; a board that
// echoes nothing within a moment, or stops echoing, keeps the plain pace:
// while it keeps answering with escape sequences (a line editor
// redrawing), one byte goes per tick and a line end waits for the echo to
// settle; a line starts in the mode the line before it ended in. Once it
// has sent no escape sequence for half a second within a line, whole lines
// go, each only after the board has answered the one before and then kept
// quiet for a moment (or has stayed silent for a whole second). The user
// may set a fixed delay per character and per line instead.
//
// A piece goes only when the one before has left for the driver, so keys
// and replies queue behind the paste, never inside it; and the paste moves
// past a piece only once the driver has taken it. A port that closes with a
// piece half sent sends the paste back to its first byte that did not leave.
#pragma once

#include <cstdint>
#include <string>

#include "model/link_state.h"
#include "model/log_state.h"
#include "model/paste_state.h"
#include "seams/clipboard.h"
#include "seams/seams.h"

namespace vex {

class Terminal;

// Timer3's intervals while pasting (idle: kTimer3IdleIntervalMs).
constexpr int32_t kPasteCharIntervalMs = 15;
constexpr int32_t kPasteAfterCrIntervalMs = 330;
constexpr int32_t kPasteLineIntervalMs = 35;
// Character mode while the last accepted escape sequence is at most this old.
constexpr uint32_t kPasteCharModeWindowMs = 500;
// Character mode: after a CR the next byte waits for this much receive quiet.
constexpr uint32_t kPasteEchoQuietMs = 300;
// Line mode: a line goes only after more than this much receive quiet,
// once the board has answered the piece before it.
constexpr uint32_t kPasteLineQuietMs = 30;
// Timer3 while the board's echo paces the paste (the window also steps it
// as bytes arrive).
constexpr int32_t kPasteEchoIntervalMs = 5;
// Line mode: a board that sends nothing at all for this long after a piece
// gets the next one anyway.
constexpr uint32_t kPasteSilentBoardMs = 1000;

// Normalises text and, if anything is left, makes it the paste, replacing
// one that runs; false when nothing is left (a running paste goes on). The
// connection plays no part: offline the paste waits for one.
bool StartPaste(PasteState& paste, const PasteOptions& options, std::string text);

// StartPaste for a text that NormalisePaste has already seen; tabsRemoved
// is how many tabs it took out, for the summary.
bool StartNormalisedPaste(PasteState& paste, const PasteOptions& options, std::string text, int32_t tabsRemoved = 0);

// Bytes arrived: while the echo paces the paste, the credit they freed is
// used at once, and a line they ended lets the next one go.
void PasteEchoStep(Terminal& t);

// "from clipboard": the clipboard's text; false when it gives no paste.
bool PasteFromClipboard(PasteState& paste, const PasteOptions& options, Clipboard& clipboard);

// A middle click: the primary selection's text, paced like the clipboard's;
// only while online and no paste runs. False when nothing starts.
bool PasteFromSelection(PasteState& paste, const PasteOptions& options, const LinkState& link, Clipboard& clipboard);

// "from text file", once the file dialog has given a path; false when the
// file cannot be read or gives no paste, and why, in words that follow the
// file's name. The file the log writes is refused.
bool PasteFromFile(PasteState& paste, const PasteOptions& options, const LogState& log, const Seams& io,
                   const std::string& path, std::string* why = nullptr);

// "CANCEL paste", the keyboard's cancel and the reset: the paste ends at
// once and its text is freed. LastPasteChar keeps its value, so a paste
// that follows a CR still waits for the echo first.
void CancelPaste(PasteState& paste);

// The last paste's summary stays in the window's caption this long.
constexpr uint32_t kPasteSummaryShownMs = 15000;

// What the caption shows of the paste: while it runs, "paste 12/400 lines
// [###.......] 40 s left" (lines done, a bar, the time left at its pace so
// far); for a while after it ended, its summary; else nothing.
std::string PasteProgressText(const Terminal& t, uint32_t now);

// Whether the next byte goes in character mode (else line mode), at now;
// the status line colours the paste's label by it.
bool PasteCharMode(const Terminal& t, uint32_t now);

// One tick of Timer3, given its current interval; returns the interval the
// window sets for the next tick.
int32_t Timer3Timer(Terminal& t, int32_t interval);

}  // namespace vex

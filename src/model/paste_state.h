// The paste in progress: its text, where it is, and its pacing. Written by
// the paste engine and the file load that feeds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_id.h"
#include "base/terminal_types.h"

namespace vex {

// How a paste is paced. Every paste starts by probing: the plain character
// pace, watching for the board's echo. Echo: the echo credit paces it.
// NoEcho: none came, the plain line mode with its answer-wait goes on.
// Fixed: the user's delay per character and per line.
enum class PasteMode : uint8_t { Probing, Echo, NoEcho, Fixed };

// What the echo has shown of the line in flight and of the board. Written
// by the paste engine's echo watch (texttools/paste_echo).
struct PasteEchoState {
    PasteMode Mode = PasteMode::Probing;
    uint32_t StartTick = 0;  // the paste's first byte
    // The line in flight: its first byte's position, its CR's (or the
    // text's end), and the line's bytes matched against the board's echo.
    int32_t LineFrom = 0;
    int32_t LineTo = 0;
    int32_t LineNo = 0;            // 1-based
    int32_t Echoed = 0;            // the line's bytes the echo has given back
    bool Aligning = true;          // looking for the line in what the board draws
    int32_t Prefix = 0;            // the longest start of the line the board's display line ends with
    bool Redrawing = false;        // after a break: Prefix counts once the redraw is drawn
    bool CommitAtReadEnd = false;  // at the line's start: also once a read's bytes are in
    int32_t CandPos = -1;          // a byte that came back changed, if the bytes after it confirm it
    int32_t CandLen = 0;           // bytes after it that match
    std::vector<int32_t> Fail;     // the line's prefix table, for Prefix
    bool Differs = false;          // a byte came back other than sent
    bool CrSeen = false;           // a CR came back after the line's CR went
    bool EndSeen = false;          // the echo of the line's end
    uint32_t EndTick = 0;
    bool Answered = false;  // text after the line's end: a prompt, "OK", an error
    uint32_t AnswerTick = 0;
    std::string Answer;          // its first bytes
    uint8_t Esc = 0;             // inside an escape sequence: 1 after ESC, 2 in CSI
    uint32_t FirstSentTick = 0;  // the line's first byte left
    bool FirstEchoed = false;
    uint32_t FirstEchoTick = 0;
    uint32_t LastEchoTick = 0;
    int32_t FirstPiece = 0;    // bytes in the line's first piece
    bool BurstEchoed = false;  // all of them came back
    // Learned from the lines before: the shortest time from a byte to its
    // echo, the rate the echo came back at (bytes per second), the board's
    // time per line, and whether its prompt means it is ready.
    uint32_t MinRoundTripMs = UINT32_MAX;
    uint32_t EchoRate = 0;
    uint32_t MaxLineTimeMs = 0;  // the longest from a line's end to its answer
    bool ReadyAtPrompt = false;
    int32_t RoundTrips = 0;     // samples behind MinRoundTripMs
    bool LastByAnswer = false;  // the last line ended with an answer, not a quiet
    // The check: lines done, those that came back different, those refused.
    int32_t LinesDone = 0;
    int32_t DifferentCount = 0;
    std::vector<int32_t> Different;  // the first few
    int32_t RefusedCount = 0;
    std::vector<int32_t> Refused;
    int32_t TabsRemoved = 0;
    int32_t TotalLines = 0;
    int32_t LinesSent = 0;  // line ends handed to the port
};

// What the user set for the paste: the echo credit's window, or a fixed
// delay per character and per line in its place (CharDelayMs < 0: none).
struct PasteOptions {
    int32_t Window = 16;
    int32_t CharDelayMs = -1;
    int32_t LineDelayMs = 0;
};

struct PasteState {
    std::string PasteText;      // the normalised text being pasted
    int32_t PasteLen = 0;       // its length
    int32_t PastePos = 0;       // 1-based next character; 0 = no paste in progress
    uint8_t LastPasteChar = 0;  // the last character sent
    PastePace Pace;             // the line's mode and the piece in flight
    // The file a paste from a file was read from; the log never empties it
    // while that paste runs.
    FileId PasteSource;
    // That file is still being read for a paste; CancelPaste and a new
    // paste clear it, which ends the reading.
    bool PasteLoading = false;
    PasteEchoState Echo;  // the echo credit and the echo check
    // The last paste's summary, and when it ended (shown for a while).
    std::string Summary;
    uint32_t SummaryTick = 0;
    uint32_t SummaryCount = 0;  // summaries made, so a reader sees a new one
};

}  // namespace vex

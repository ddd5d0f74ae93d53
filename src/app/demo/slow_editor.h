// The slow line editor: a board that takes each received byte through a
// small input FIFO, spends some time on every character and more on every
// line, silent meanwhile. What arrives while the FIFO is full is lost, as on
// a real UART, so an unpaced paste shows its losses and a paced one none.
// Three forms, as boards come: the classic one redraws its line after each
// echo and prompts with the line number in colour; the plain one redraws
// too but prompts with a bare "> "; the quiet one only echoes, with a larger
// FIFO and a shorter pause per line. Called by the board session on the
// board's thread (and by a test peer on its own); time comes from the tick
// source. LIST prints the lines stored so far.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/demo/line_editor.h"
#include "seams/tick_source.h"

namespace vex::demo {

// One form of the editor.
struct SlowForm {
    const char* word;   // what follows SLOW to choose it; "" for the classic form
    size_t fifo;        // input FIFO, bytes
    uint32_t charUs;    // time per character
    uint32_t lineMs;    // busy and silent after each line end
    bool redraws;       // after each echo: CR, prompt, the line, ESC [ K
    bool colourPrompt;  // the line number in colour; else a plain "> "
};

inline constexpr SlowForm kSlowClassic{"", 16, 5000, 250, true, true};
inline constexpr SlowForm kSlowPlain{"PLAIN", 16, 4000, 200, true, false};
inline constexpr SlowForm kSlowQuiet{"QUIET", 300, 200, 100, false, false};
// The forms SLOW offers, the classic first.
inline constexpr std::array<SlowForm, 3> kSlowForms{kSlowClassic, kSlowPlain, kSlowQuiet};
// The largest FIFO a form may have.
inline constexpr size_t kMaxSlowFifo = 4096;

class SlowEditor {
public:
    // The classic form's figures.
    static constexpr size_t kFifoSize = kSlowClassic.fifo;
    static constexpr uint32_t kCharMs = kSlowClassic.charUs / 1000;
    static constexpr uint32_t kLineMs = kSlowClassic.lineMs;
    // The stored program is kept up to this size (the counts go on).
    static constexpr size_t kMaxProgram = 256 * 1024;

    explicit SlowEditor(TickSource& ticks) : ticks_(ticks) {}

    // Starts a fresh session in the given form; its introduction and first
    // prompt go to out.
    void Begin(std::string& out, const SlowForm& form = kSlowClassic);

    // A byte arrives. Ctrl-C ends the session at once, whatever waits in
    // the FIFO; any other byte waits its turn there, or is lost.
    void Arrive(uint8_t b);

    // Works off the FIFO as far as the time allows, output to out. True once
    // the session has ended (a line of a single "." or Ctrl-C); its summary
    // is then in out.
    bool Run(std::string& out);

    // Milliseconds until Run has something to do; -1 when it waits for input.
    int MsToNextWork();

    uint32_t Lines() const { return lines_; }
    uint32_t Characters() const { return characters_; }
    uint32_t Lost() const { return lost_; }
    // The lines stored, each ending in LF.
    const std::string& Program() const { return program_; }
    std::string Summary() const;

private:
    std::string Prompt() const;
    std::string Introduction() const;
    bool Due();
    void Spend(uint32_t us);
    void Take(uint8_t b, std::string& out);

    TickSource& ticks_;
    SlowForm form_ = kSlowClassic;
    LineEditor line_;
    std::array<uint8_t, kMaxSlowFifo> fifo_ = {};
    size_t fifoHead_ = 0;
    size_t fifoCount_ = 0;
    // The tick from which the editor is free for the next byte, and the
    // microseconds past it.
    uint32_t freeAt_ = 0;
    uint32_t freeAtUs_ = 0;
    bool promptDue_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
    uint32_t lines_ = 0;
    uint32_t characters_ = 0;
    uint32_t lost_ = 0;
    std::string program_;
};

// The form a SLOW argument names ("", "PLAIN", "QUIET", any case); null for
// anything else.
const SlowForm* FindSlowForm(std::string_view word);

}  // namespace vex::demo

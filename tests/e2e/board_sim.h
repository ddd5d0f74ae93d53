// Simulated boards for the paste tests: one simulator, and a table of the
// boards users have, one row each. A board takes what arrives through its
// input FIFO (what overflows it is lost, as on a UART without flow control),
// spends a time on every character and more on every line, silent
// meanwhile, and echoes, redraws, answers and prompts as its row says.
// Time is in microseconds and comes from the caller: the board peer passes
// the steady clock, the unit tests a manual tick. Each board reports what it
// stored, what it lost and the fastest lossless time it allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vex::test {

// One kind of board: a row of kBoards.
struct BoardSpec {
    const char* name;     // what the peer and the tests call it
    size_t fifo;          // input FIFO, bytes
    uint32_t baud;        // the line's speed, 10 bits a byte each way; 0: no limit
    uint32_t charUs;      // time per character
    uint32_t lineMs;      // busy and silent after each line end
    bool echoes;          // each character back as it is taken
    uint32_t echoLateMs;  // everything it prints leaves this much later
    int redrawEvery;      // 0: never; N: every Nth line is redrawn after each
                          // character (CR, prompt, the line, ESC [ K)
    bool relists;         // after a line, the stored line printed again whole
    const char* answer;   // after a line's busy time, before the prompt
    const char* prompt;   // printed at the start and after every line
    size_t xoffAt;        // 0: no flow control; else XOFF at this fill, XON at a quarter of it
    int mangleLine;       // 0: none; else one byte of this line arrives changed
    int refuseLine;       // 0: none; else this line is answered "?SYNTAX ERROR" and not stored
    bool numbered;        // the prompt is the next line's number in colour, "ESC[33m0010ESC[0m "
};

// Every board answers LIST with the lines it stored, then its prompt.
// The table. Add a row for a new kind of board; the peer and the tests
// find it by name.
inline constexpr std::array<BoardSpec, 14> kBoards{{
    // name        fifo baud   charUs lineMs echo late redraw relist answer      prompt xoff mangle refuse numbered
    // The demo's redrawing editor with a plain prompt, its quiet one, and one that answers at once.
    {"plain", 16, 0, 4000, 200, true, 0, 1, false, "", "> ", 0, 0, 0, false},
    {"quiet", 300, 0, 200, 100, true, 0, 0, false, "", "> ", 0, 0, 0, false},
    {"fast", 4096, 0, 0, 1, true, 0, 0, false, "", "> ", 0, 0, 0, false},
    // The demo's classic editor: redraws after each character behind its
    // line number in colour, which ends like the start of the line ("0010 10 PRINT").
    {"classic", 16, 0, 5000, 250, true, 0, 1, false, "", "", 0, 0, 0, true},
    // A small tokeniser: echoes each character, then stores the line for 300 ms printing nothing.
    {"tokeniser", 16, 0, 500, 300, true, 0, 0, false, "", "> ", 0, 0, 0, false},
    // A plain line editor: 5 ms a character, 250 ms a line, plain echo, no redraw.
    {"editor", 16, 0, 5000, 250, true, 0, 0, false, "", "> ", 0, 0, 0, false},
    // "OK" and "> " after each line, every 5th line redrawn with ESC [ K.
    {"ok", 256, 0, 1000, 50, true, 0, 5, false, "OK\r\n", "> ", 0, 0, 0, false},
    // 9600 baud, everything it prints 50 ms late, 100 ms a line.
    {"late", 256, 9600, 0, 100, true, 50, 0, false, "", "> ", 0, 0, 0, false},
    // XON/XOFF: a 128-byte FIFO, XOFF at half full (the program runs with --flow xonxoff).
    {"xoff", 128, 0, 2000, 50, true, 0, 0, false, "", "> ", 64, 0, 0, false},
    // A tokeniser that lists the stored line back whole after storing it.
    {"lister", 32, 0, 1000, 150, true, 0, 0, true, "", "] ", 0, 0, 0, false},
    // An 8-byte FIFO: smaller than the default window, so it needs --paste-window 8.
    {"tiny", 8, 0, 3000, 100, true, 0, 0, false, "", "> ", 0, 0, 0, false},
    // Echo off (a modem after ATE0, a loader): nothing back but "OK" after each line.
    {"noecho", 256, 0, 500, 80, false, 0, 0, false, "OK\r\n", "", 0, 0, 0, false},
    // Noise on the line towards it: one byte of line 12 arrives changed, and line 20 is refused.
    {"noisy", 256, 0, 300, 50, true, 0, 0, false, "", "> ", 0, 12, 20, false},
    // Every line redrawn after each character behind a coloured prompt.
    {"colour", 64, 0, 300, 20, true, 0, 1, false, "", "\x1b[32m]\x1b[0m ", 0, 0, 0, false},
}};

// The row named so; null for no row.
const BoardSpec* FindBoard(std::string_view name);

class BoardSim {
public:
    static constexpr uint8_t kXon = 0x11;
    static constexpr uint8_t kXoff = 0x13;

    // The board starts at nowUs; its first prompt is due at once.
    BoardSim(const BoardSpec& row, uint64_t nowUs);

    // A byte left the terminal at nowUs; it reaches the FIFO once the line
    // has carried it.
    void Arrive(uint8_t b, uint64_t nowUs);
    // Works as far as the time allows; what it prints by then goes to out.
    // True once a line of a single "." has ended the session.
    bool Run(uint64_t nowUs, std::string& out);
    // Microseconds until Run has something to do; UINT64_MAX when it waits.
    uint64_t UsToNextWork(uint64_t nowUs) const;

    uint32_t Lines() const { return lines_; }
    uint32_t Characters() const { return characters_; }
    uint32_t Lost() const { return lost_; }
    // The lines stored, each ending in LF.
    const std::string& Program() const { return program_; }
    // From the first byte's arrival to the end of the last line's busy time.
    uint64_t BusyUs() const { return lastDoneUs_ > firstUs_ ? lastDoneUs_ - firstUs_ : 0; }
    // The fastest lossless time for the lines it stored and refused: their
    // bytes at its per-byte time, its per-line time, and between two lines
    // the time its answer takes to come back, which a sender that waits for
    // each prompt reaches and none that loses nothing beats.
    uint64_t FastestUs() const { return fastestUs_; }

private:
    struct Timed {
        uint64_t at;
        uint8_t b;
    };
    uint64_t ByteUs() const { return spec_.baud ? 10'000'000ull / spec_.baud : 0; }
    void Print(uint64_t nowUs, std::string_view text);
    void Take(uint8_t b, uint64_t nowUs);
    void EndLine(uint64_t nowUs);
    void ToFifo(Timed t);
    std::string Prompt() const;

    BoardSpec spec_;
    std::deque<Timed> wire_;   // on the line towards the board
    uint64_t wireFreeUs_ = 0;  // when the line is free for the next byte
    std::deque<Timed> fifo_;   // each byte with when it got there
    std::deque<Timed> out_;    // printed, leaving at its time
    uint64_t outFreeUs_ = 0;
    uint64_t freeAtUs_ = 0;  // the board is busy until then
    bool answerDue_ = false;
    bool xoffSent_ = false;
    bool finished_ = false;
    std::string line_;
    std::string answer_;         // what it prints once the line's busy time is over
    uint64_t lastAnswerUs_ = 0;  // the line time the last answer took
    uint32_t arrivedLines_ = 0;  // line ends that reached the FIFO
    size_t arrivedInLine_ = 0;   // bytes of the line arriving now
    uint32_t lineNo_ = 0;        // lines ended, "." excluded
    uint32_t lines_ = 0;
    uint32_t characters_ = 0;
    uint32_t lost_ = 0;
    std::string program_;
    bool started_ = false;
    uint64_t firstUs_ = 0;
    uint64_t lastDoneUs_ = 0;
    uint64_t fastestUs_ = 0;
};

}  // namespace vex::test

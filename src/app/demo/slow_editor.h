// The slow line editor: a board that takes each received byte through a
// small input FIFO, spends a few milliseconds on every character and a
// quarter second on every line, and redraws its line after each echo. What
// arrives while the FIFO is full is lost, as on a real UART, so an unpaced
// paste shows its losses and a paced one none. Called by the board session
// on the board's thread; time comes from the tick source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/demo/line_editor.h"
#include "seams/tick_source.h"

namespace vex::demo {

class SlowEditor {
public:
    static constexpr size_t kFifoSize = 16;
    static constexpr uint32_t kCharMs = 5;
    static constexpr uint32_t kLineMs = 250;

    explicit SlowEditor(TickSource& ticks) : ticks_(ticks) {}

    // Starts a fresh session; its introduction and first prompt go to out.
    void Begin(std::string& out);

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

private:
    std::string Prompt() const;
    bool Due();
    void Take(uint8_t b, std::string& out);
    std::string Summary() const;

    TickSource& ticks_;
    LineEditor line_;
    uint8_t fifo_[kFifoSize] = {};
    size_t fifoHead_ = 0;
    size_t fifoCount_ = 0;
    // The tick from which the editor is free for the next byte.
    uint32_t freeAt_ = 0;
    bool promptDue_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
    uint32_t lines_ = 0;
    uint32_t characters_ = 0;
    uint32_t lost_ = 0;
};

}  // namespace vex::demo

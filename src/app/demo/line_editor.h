// The board's input line: what the user types, with the editing a small
// BASIC board offers. Called by the board session on the board's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vex::demo {

class LineEditor {
public:
    // Room for the line beside a prompt of up to seven columns, so the line
    // never wraps and its echo can always be rubbed out again.
    static constexpr size_t kMaxLength = 72;

    enum class Result { Editing, Line, Cancelled };

    // Takes one received byte and appends its echo to echo. Printable bytes
    // (128..255 too) join the line; Backspace and DEL rub out one, Ctrl-U the
    // whole line; CR ends it (Line), Ctrl-C drops it (Cancelled). Escape
    // sequences, as the cursor and function keys send them, are swallowed;
    // other control bytes are ignored. A full line rings the bell once and
    // drops what follows until it ends.
    Result Feed(uint8_t b, std::string& echo);

    const std::string& Text() const { return text_; }
    // Starts the next line; after Line or Cancelled the text stays until then.
    void Clear();

private:
    enum class Escape { None, Started, Csi, Ss3 };
    // The longest key sequence worth waiting for; a longer run is not a key.
    static constexpr int kMaxSequence = 16;

    bool SwallowEscape(uint8_t b);
    void RubOut(std::string& echo);

    std::string text_;
    Escape escape_ = Escape::None;
    int sequenceLength_ = 0;
    bool bellRung_ = false;
};

}  // namespace vex::demo

/*
 * Simulates a board that is slower than its line. Arrive puts bytes into a ring buffer or counts
 * them as lost, and Run takes them out one at a time, but only once the tick source has reached
 * the moment the editor is next free. Take passes each byte to the line editor and, for characters
 * and stored lines, pushes that moment on through Spend, so a fast paste fills the buffer. Once
 * finished_ is set, input is ignored until Begin resets the session.
 */
#include "app/demo/slow_editor.h"

#include <algorithm>
#include <cstdio>

namespace vex::demo {

namespace {

constexpr uint8_t kCtrlC = 0x03;

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
               return up(x) == up(y);
           });
}

}  // namespace

const SlowForm* FindSlowForm(std::string_view word) {
    for (const SlowForm& f : kSlowForms)
        if (SameWord(word, f.word)) return &f;
    return nullptr;
}

std::string SlowEditor::Introduction() const {
    if (form_.colourPrompt)
        return "SLOW: a line editor with a 16-byte input buffer, 5 ms per character and\r\n"
               "250 ms per line. Paste a program and watch; what the buffer cannot hold is\r\n"
               "lost. A line of a single \".\" or Ctrl-C ends.\r\n";
    char buf[400];
    if (form_.redraws)
        std::snprintf(buf, sizeof buf,
                      "SLOW %s: a line editor with a %zu-byte input buffer, %u ms per character\r\n"
                      "and %u ms per line, that redraws its line after each character but prompts\r\n"
                      "with a plain \"> \". Paste a program and watch; what the buffer cannot hold is\r\n"
                      "lost. A line of a single \".\" or Ctrl-C ends.\r\n",
                      form_.word, form_.fifo, static_cast<unsigned>(form_.charUs / 1000),
                      static_cast<unsigned>(form_.lineMs));
    else
        std::snprintf(buf, sizeof buf,
                      "SLOW %s: a line editor with a %zu-byte input buffer, %u.%u ms per character\r\n"
                      "and %u ms per line, that only echoes, prompts with a plain \"> \" and is silent\r\n"
                      "while it stores a line. Paste a program and watch; what the buffer cannot hold\r\n"
                      "is lost. A line of a single \".\" or Ctrl-C ends.\r\n",
                      form_.word, form_.fifo, static_cast<unsigned>(form_.charUs / 1000),
                      static_cast<unsigned>(form_.charUs % 1000 / 100), static_cast<unsigned>(form_.lineMs));
    return buf;
}

void SlowEditor::Begin(std::string& out, const SlowForm& form) {
    form_ = form;
    // The size is the ring's modulus as well as its limit: 0 would divide by zero, and more than
    // kMaxSlowFifo would index past the array.
    form_.fifo = std::clamp<size_t>(form_.fifo, 1, kMaxSlowFifo);
    line_.Clear();
    fifoHead_ = fifoCount_ = 0;
    freeAt_ = ticks_.GetTickCount();
    freeAtUs_ = 0;
    promptDue_ = false;
    cancelled_ = finished_ = false;
    lines_ = characters_ = lost_ = 0;
    program_.clear();
    out += Introduction();
    out += Prompt();
}

// The classic form's line number in colour: the escape sequence with every
// prompt keeps a paced paste in its character-by-character mode. The other
// forms prompt as most boards do, with nothing but text.
std::string SlowEditor::Prompt() const {
    if (!form_.colourPrompt) return "> ";
    char buf[32];
    // The first prompt shows 0010; after 999 lines the number wraps from 10000 to 0000, which
    // keeps it at four digits.
    std::snprintf(buf, sizeof buf, "\x1b[33m%04u\x1b[0m ", static_cast<unsigned>((lines_ + 1) * 10 % 10000));
    return buf;
}

void SlowEditor::Arrive(uint8_t b) {
    if (finished_) return;
    if (b == kCtrlC) {
        cancelled_ = true;
        return;
    }
    if (fifoCount_ == form_.fifo) {
        ++lost_;
        return;
    }
    // An editor that had nothing to do starts on the byte now, not at the
    // moment it last became free.
    if (fifoCount_ == 0 && !promptDue_ && static_cast<int32_t>(ticks_.GetTickCount() - freeAt_) > 0) {
        // Otherwise idle time would count as credit: free since tick 1000 and fed at 5000, the
        // classic form could take 800 characters at once.
        freeAt_ = ticks_.GetTickCount();
        freeAtUs_ = 0;
    }
    fifo_[(fifoHead_ + fifoCount_) % form_.fifo] = b;
    ++fifoCount_;
}

// Free once the tick has reached freeAt_; the microseconds past it wait
// for the next tick.
bool SlowEditor::Due() {
    // The signed difference stays right when the tick counter wraps, as long as the two ticks are
    // less than 2^31 ms apart.
    const int32_t ahead = static_cast<int32_t>(ticks_.GetTickCount() - freeAt_);
    return ahead > 0 || (ahead == 0 && freeAtUs_ == 0);
}

// Counts on from freeAt_, not from the present tick, so a late Run catches up. Five characters of
// 200 us advance freeAt_ by exactly 1 ms.
void SlowEditor::Spend(uint32_t us) {
    freeAtUs_ += us;
    freeAt_ += freeAtUs_ / 1000;
    freeAtUs_ %= 1000;
}

void SlowEditor::Take(uint8_t b, std::string& out) {
    std::string echo;
    switch (line_.Feed(b, echo)) {
        case LineEditor::Result::Editing:
            Spend(form_.charUs);
            // Bytes without an echo, such as those of a cursor key, have still cost their time.
            if (echo.empty()) return;
            out += echo;
            if (form_.redraws) out += "\r" + Prompt() + line_.Text() + "\x1b[K";
            return;
        case LineEditor::Result::Cancelled:
            out += echo;
            finished_ = true;
            return;
        case LineEditor::Result::Line:
            out += echo;
            if (line_.Text() == ".") {
                finished_ = true;
                return;
            }
            // LIST prints the lines stored so far, as a board lists its
            // program, and stores nothing.
            if (SameWord(line_.Text(), "LIST")) {
                for (size_t at = 0; at < program_.size();) {
                    // Every stored line ends in LF and the line editor admits none inside a line,
                    // so find cannot miss.
                    const size_t end = program_.find('\n', at);
                    out.append(program_, at, end - at);
                    out += "\r\n";
                    at = end + 1;
                }
                line_.Clear();
                promptDue_ = true;
                return;
            }
            ++lines_;
            characters_ += static_cast<uint32_t>(line_.Text().size());
            // The strict comparison leaves room for the LF. A line that does not fit is left out
            // whole, and a shorter one may still fit later.
            if (program_.size() + line_.Text().size() < kMaxProgram) program_ += line_.Text() + "\n";
            line_.Clear();
            Spend(form_.lineMs * 1000);
            promptDue_ = true;
            return;
    }
}

std::string SlowEditor::Summary() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "SLOW: %u lines, %u characters stored, %u lost\r\n", static_cast<unsigned>(lines_),
                  static_cast<unsigned>(characters_), static_cast<unsigned>(lost_));
    return buf;
}

bool SlowEditor::Run(std::string& out) {
    // A repeated call after the end reports it again without a second summary.
    if (finished_) return true;
    while (!cancelled_ && !finished_ && Due()) {
        if (promptDue_) {
            promptDue_ = false;
            out += Prompt();
            continue;
        }
        if (fifoCount_ == 0) break;
        const uint8_t b = fifo_[fifoHead_];
        fifoHead_ = (fifoHead_ + 1) % form_.fifo;
        --fifoCount_;
        Take(b, out);
    }
    if (cancelled_) {
        // Arrive kept this Ctrl-C out of the FIFO, so the line editor has not echoed it.
        out += "^C\r\n";
        finished_ = true;
    }
    if (finished_) out += Summary();
    return finished_;
}

int SlowEditor::MsToNextWork() {
    if (finished_ || cancelled_) return 0;
    if (fifoCount_ == 0 && !promptDue_) return -1;
    // A started millisecond counts as a whole one: free at 1005 plus 200 us, seen from 1003, gives
    // 3, and Due first holds at 1006. Without the extra 1 the caller would get 0 at tick 1005 and
    // poll in vain.
    const int32_t wait = static_cast<int32_t>(freeAt_ - ticks_.GetTickCount()) + (freeAtUs_ > 0 ? 1 : 0);
    return wait > 0 ? wait : 0;
}

}  // namespace vex::demo

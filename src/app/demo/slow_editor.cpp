#include "app/demo/slow_editor.h"

#include <cstdio>

namespace vex::demo {

namespace {

constexpr uint8_t kCtrlC = 0x03;

}  // namespace

void SlowEditor::Begin(std::string& out) {
    line_.Clear();
    fifoHead_ = fifoCount_ = 0;
    freeAt_ = ticks_.GetTickCount();
    promptDue_ = false;
    cancelled_ = finished_ = false;
    lines_ = characters_ = lost_ = 0;
    out += "SLOW: a line editor with a 16-byte input buffer, 5 ms per character and\r\n"
           "250 ms per line. Paste a program and watch; what the buffer cannot hold is\r\n"
           "lost. A line of a single \".\" or Ctrl-C ends.\r\n";
    out += Prompt();
}

// The line number in colour: the escape sequence with every prompt keeps a
// paced paste in its character-by-character mode.
std::string SlowEditor::Prompt() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[33m%04u\x1b[0m ", static_cast<unsigned>((lines_ + 1) * 10 % 10000));
    return buf;
}

void SlowEditor::Arrive(uint8_t b) {
    if (finished_) return;
    if (b == kCtrlC) {
        cancelled_ = true;
        return;
    }
    if (fifoCount_ == kFifoSize) {
        ++lost_;
        return;
    }
    // An editor that had nothing to do starts on the byte now, not at the
    // moment it last became free.
    if (fifoCount_ == 0 && !promptDue_ && static_cast<int32_t>(ticks_.GetTickCount() - freeAt_) > 0)
        freeAt_ = ticks_.GetTickCount();
    fifo_[(fifoHead_ + fifoCount_) % kFifoSize] = b;
    ++fifoCount_;
}

bool SlowEditor::Due() { return static_cast<int32_t>(ticks_.GetTickCount() - freeAt_) >= 0; }

void SlowEditor::Take(uint8_t b, std::string& out) {
    std::string echo;
    switch (line_.Feed(b, echo)) {
        case LineEditor::Result::Editing:
            freeAt_ += kCharMs;
            if (!echo.empty()) out += echo + "\r" + Prompt() + line_.Text() + "\x1b[K";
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
            ++lines_;
            characters_ += static_cast<uint32_t>(line_.Text().size());
            line_.Clear();
            freeAt_ += kLineMs;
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
    if (finished_) return true;
    while (!cancelled_ && !finished_ && Due()) {
        if (promptDue_) {
            promptDue_ = false;
            out += Prompt();
            continue;
        }
        if (fifoCount_ == 0) break;
        const uint8_t b = fifo_[fifoHead_];
        fifoHead_ = (fifoHead_ + 1) % kFifoSize;
        --fifoCount_;
        Take(b, out);
    }
    if (cancelled_) {
        out += "^C\r\n";
        finished_ = true;
    }
    if (finished_) out += Summary();
    return finished_;
}

int SlowEditor::MsToNextWork() {
    if (finished_ || cancelled_) return 0;
    if (fifoCount_ == 0 && !promptDue_) return -1;
    const int32_t wait = static_cast<int32_t>(freeAt_ - ticks_.GetTickCount());
    return wait > 0 ? wait : 0;
}

}  // namespace vex::demo

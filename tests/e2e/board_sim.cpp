/*
 * Carries each byte through queues of time-stamped bytes. Arrive puts it on wire_, Run moves it to
 * fifo_ through ToFifo, or counts it lost there, and hands it to Take once the board is free. Take
 * builds line_, and at a CR EndLine stores the line and prepares an answer that Run prints when
 * the busy time is over. Print stamps the output in out_, and Run ends by releasing what is due.
 * Successive calls need times that do not go backwards.
 */
#include "e2e/board_sim.h"

#include <algorithm>
#include <cstdio>

namespace vex::test {

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kBackspace = 0x08;
constexpr char kRefusal[] = "?SYNTAX ERROR\r\n";
// The byte of a mangled line that arrives changed.
constexpr size_t kMangledByte = 4;

bool Printable(uint8_t b) { return b >= 0x20 && b != 0x7f; }

}  // namespace

const BoardSpec* FindBoard(std::string_view name) {
    for (const BoardSpec& b : kBoards)
        if (name == b.name) return &b;
    return nullptr;
}

BoardSim::BoardSim(const BoardSpec& row, uint64_t nowUs) : spec_(row), freeAtUs_(nowUs) {
    // spec_ is a copy, so the table's row keeps its value; with a size of 0 ToFifo would lose
    // every byte.
    spec_.fifo = std::max<size_t>(spec_.fifo, 1);
    Print(nowUs, Prompt());
}

std::string BoardSim::Prompt() const {
    if (!spec_.numbered) return spec_.prompt;
    char buf[32];
    // lineNo_ 0 gives 0010; lineNo_ 999 gives 10000, which wraps to 0000 and keeps four digits.
    std::snprintf(buf, sizeof buf, "\x1b[33m%04u\x1b[0m ", static_cast<unsigned>((lineNo_ + 1) * 10 % 10000));
    return buf;
}

void BoardSim::Print(uint64_t nowUs, std::string_view text) {
    for (const char c : text) {
        // At 9600 baud and 50 ms late, two characters printed at 0 leave at 51041 and 52082 us:
        // ByteUs is 1041, and the second waits for the first.
        const uint64_t at = std::max(nowUs + uint64_t{spec_.echoLateMs} * 1000, outFreeUs_) + ByteUs();
        outFreeUs_ = at;
        out_.push_back({at, static_cast<uint8_t>(c)});
    }
}

void BoardSim::Arrive(uint8_t b, uint64_t nowUs) {
    if (!started_) started_ = true, firstUs_ = nowUs;
    const uint64_t at = std::max(nowUs, wireFreeUs_) + ByteUs();
    wireFreeUs_ = at;
    wire_.push_back({at, b});
}

void BoardSim::Take(uint8_t b, uint64_t startUs) {
    freeAtUs_ = startUs + spec_.charUs;
    if (b == kCr) return EndLine(startUs);
    // On an empty line a backspace falls through to Printable, which rejects it, so the prompt is
    // not erased.
    if (b == kBackspace && !line_.empty()) {
        line_.pop_back();
        if (spec_.echoes) Print(startUs, "\b \b");
        return;
    }
    if (!Printable(b)) return;
    line_ += static_cast<char>(b);
    if (!spec_.echoes) return;
    Print(startUs, std::string_view(reinterpret_cast<const char*>(&b), 1));
    if (spec_.redrawEvery > 0 && (lineNo_ + 1) % static_cast<uint32_t>(spec_.redrawEvery) == 0)
        Print(startUs, "\r" + Prompt() + line_ + "\x1b[K");
}

void BoardSim::EndLine(uint64_t startUs) {
    if (spec_.echoes) Print(startUs, "\r\n");
    if (line_ == ".") {
        finished_ = true;
        return;
    }
    // LIST prints the lines stored so far, as a board lists its program,
    // then its prompt; it stores nothing.
    if (line_ == "LIST") {
        answer_.clear();
        // Each stored line ends in LF, so find succeeds on every pass, and the last LF brings at
        // to size(), which ends the loop.
        for (size_t at = 0; at < program_.size(); at = program_.find('\n', at) + 1)
            answer_ += program_.substr(at, program_.find('\n', at) - at) + "\r\n";
        answer_ += Prompt();
        freeAtUs_ = startUs + spec_.charUs;
        answerDue_ = true;
        line_.clear();
        return;
    }
    ++lineNo_;
    const bool refused = static_cast<int>(lineNo_) == spec_.refuseLine;
    if (!refused) {
        ++lines_;
        characters_ += static_cast<uint32_t>(line_.size());
        program_ += line_ + "\n";
    }
    const uint64_t perByte = std::max<uint64_t>(spec_.charUs, ByteUs());
    answer_ = spec_.relists ? line_ + "\r\n" : std::string();
    answer_ += refused ? kRefusal : spec_.answer;
    answer_ += Prompt();
    // This is the wait for the previous line's answer, so it must be added before lastAnswerUs_ is
    // replaced below.
    if (lineNo_ > 1) fastestUs_ += uint64_t{spec_.echoLateMs} * 1000 + lastAnswerUs_;
    lastAnswerUs_ = answer_.size() * ByteUs();
    // The CR counts as a byte: ten characters on "editor" add 11 * 5000 + 250000 = 305000 us.
    fastestUs_ += (line_.size() + 1) * perByte + uint64_t{spec_.lineMs} * 1000;
    freeAtUs_ = startUs + spec_.charUs + uint64_t{spec_.lineMs} * 1000;
    lastDoneUs_ = freeAtUs_;
    answerDue_ = true;
    line_.clear();
}

void BoardSim::ToFifo(Timed t) {
    // Noise on the line: one byte of the mangled line arrives changed.
    if (static_cast<int>(arrivedLines_ + 1) == spec_.mangleLine && arrivedInLine_ == kMangledByte && t.b != kCr)
        t.b = t.b == 'X' ? 'Y' : 'X';
    // Counted before the overflow check, so lost bytes still advance the position and mangleLine
    // means the line as it was sent.
    if (t.b == kCr)
        ++arrivedLines_, arrivedInLine_ = 0;
    else
        ++arrivedInLine_;
    if (fifo_.size() >= spec_.fifo) {
        ++lost_;
        return;
    }
    fifo_.push_back(t);
    if (spec_.xoffAt && !xoffSent_ && fifo_.size() >= spec_.xoffAt) {
        xoffSent_ = true;
        out_.push_front({t.at, kXoff});  // flow control goes before anything printed
    }
}

bool BoardSim::Run(uint64_t nowUs, std::string& out) {
    // Arrivals and the board's own steps in the order of their times, so a
    // caller that looks in seldom sees what one that looks often sees.
    for (;;) {
        const bool hasWork = !finished_ && (answerDue_ || !fifo_.empty());
        const uint64_t stepAt = answerDue_ || fifo_.empty() ? freeAtUs_ : std::max(freeAtUs_, fifo_.front().at);
        // The sender's line stops while the board holds it with XOFF.
        const bool arrives = !xoffSent_ && !wire_.empty() && wire_.front().at <= nowUs;
        // At equal times the arrival goes first, so a full FIFO loses the byte even though the
        // board is about to take one.
        if (arrives && (!hasWork || wire_.front().at <= stepAt)) {
            ToFifo(wire_.front());
            wire_.pop_front();
            continue;
        }
        if (!hasWork || stepAt > nowUs) break;
        if (answerDue_) {
            answerDue_ = false;
            Print(freeAtUs_, answer_);
            continue;
        }
        const Timed t = fifo_.front();
        fifo_.pop_front();
        if (xoffSent_ && fifo_.size() <= spec_.xoffAt / 4) {
            xoffSent_ = false;
            out_.push_front({stepAt, kXon});
            // The line carries what waited from now on.
            for (Timed& w : wire_) w.at = std::max(w.at, stepAt);
        }
        Take(t.b, stepAt);
    }
    while (!out_.empty() && out_.front().at <= nowUs) {
        out += static_cast<char>(out_.front().b);
        out_.pop_front();
    }
    return finished_;
}

uint64_t BoardSim::UsToNextWork(uint64_t nowUs) const {
    uint64_t next = UINT64_MAX;
    // Bytes held back by XOFF do not count: Run would not move them, and the caller would be told
    // 0 again and again.
    if (!xoffSent_ && !wire_.empty()) next = std::min(next, wire_.front().at);
    if (!out_.empty()) next = std::min(next, out_.front().at);
    if (!finished_ && (answerDue_ || !fifo_.empty())) next = std::min(next, freeAtUs_);
    if (next == UINT64_MAX) return next;
    return next > nowUs ? next - nowUs : 0;
}

}  // namespace vex::test

/*
 * Plays the board's side of the serial line as a state machine on mode_. Receive hands each
 * incoming byte to the handler of the current mode, Tick does the work that depends on time or on
 * room in the output, and both answer by appending to out_. A command either prints its text and
 * returns to the prompt through Ready, or sets a waiting mode that a later byte or Tick ends,
 * again through Ready. MsToNextWork mirrors the conditions in Tick, so the two must change
 * together. Until Connect is called, incoming bytes are ignored.
 */
#include "app/demo/board_session.h"

#include <cstdio>

#include "app/demo/board_screens.h"
#include "app/demo/dle_command.h"

namespace vex::demo {

namespace {

constexpr uint8_t kCr = 0x0D;
// A size report is a few digits; anything longer is not one.
constexpr size_t kMaxSizeReply = 32;
// The limit is repeated as text in Flood's error message, and its seven digits set the length
// check in ParseCount.
constexpr uint32_t kMaxFloodLines = 1000000;

// Changes ASCII letters only; all other bytes pass through unchanged.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// Strips spaces but not tabs. The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A count of 1 to kMaxFloodLines; false for anything else.
bool ParseCount(std::string_view s, uint32_t& count) {
    // Seven digits make at most 9999999, so the sum cannot overflow. "1000001" passes here and
    // fails the range test below. Leading zeros count towards the length.
    if (s.empty() || s.size() > 7) return false;
    uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n == 0 || n > kMaxFloodLines) return false;
    // Written only on success, so a refused text leaves the caller's value alone.
    count = n;
    return true;
}

// Bytes the user can read in a reply: ESC as "ESC", other controls in hex.
std::string Readable(std::string_view bytes) {
    std::string s;
    // Read as unsigned so that bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            s += "ESC";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

}  // namespace

const std::vector<BoardSession::Command>& BoardSession::Commands() {
    // Help lists the commands in this order. Words and aliases must be in capitals, because
    // Execute compares them with the typed word after Upper.
    static const std::vector<Command> kCommands = {
        {"HELP", nullptr, "this list", &BoardSession::Help},
        {"DRAW", nullptr, "every graphics command in one picture; the next command clears it", &BoardSession::Draw},
        {"COLOURS", "COLORS", "the eight colours, bright and dim, and the attributes", &BoardSession::Colours},
        {"BOXES", nullptr, "box drawing with the code page 437 line characters", &BoardSession::Boxes},
        {"CURSOR", nullptr, "asks where the cursor is (ESC[6n) and prints the answers", &BoardSession::CursorReport},
        {"SIZE", nullptr, "asks for the graphics layer's size (DLE ?) and prints it", &BoardSession::SizeReport},
        {"FLOOD", nullptr, "text as fast as the terminal takes it; FLOOD n: n lines", &BoardSession::Flood},
        {"SLOW", nullptr, "a slow line editor to paste into (also SLOW PLAIN, SLOW QUIET)", &BoardSession::Slow},
        {"CLS", nullptr, "clears the text screen and the graphics layer", &BoardSession::Cls},
    };
    return kCommands;
}

void BoardSession::Connect() {
    // Drops output left from before, so the greeting is the first thing sent.
    out_.clear();
    mode_ = Mode::Prompt;
    out_ += Greeting();
    Ready();
}

void BoardSession::Disconnect() {
    out_.clear();
    line_.Clear();
    mode_ = Mode::Offline;
    // Forgets the picture, so the first command after a new Connect does not send a CLEAR for it.
    pictureWidth_ = pictureHeight_ = 0;
}

// The common end of every command. A handler that neither calls this nor sets another mode would
// leave the board without a prompt.
void BoardSession::Ready() {
    mode_ = Mode::Prompt;
    line_.Clear();
    out_ += "> ";
}

void BoardSession::Receive(std::string_view bytes) {
    // The mode is looked up again for each byte, since one byte can change it: after the Enter
    // that runs DRAW, the rest of the same delivery already counts as the size reply.
    for (unsigned char b : bytes) {
        switch (mode_) {
            case Mode::Offline: return;
            case Mode::Prompt: OnPromptByte(b); break;
            case Mode::AwaitSize: OnSizeByte(b); break;
            case Mode::AwaitCursor: OnCursorByte(b); break;
            // The byte that stops the flood is used up; those after it go to the prompt.
            case Mode::Flood: EndFlood(); break;
            case Mode::Slow: slow_.Arrive(b); break;
        }
    }
}

void BoardSession::OnPromptByte(uint8_t b) {
    switch (line_.Feed(b, out_)) {
        case LineEditor::Result::Editing: return;
        case LineEditor::Result::Cancelled: Ready(); return;
        case LineEditor::Result::Line: Execute(line_.Text()); return;
    }
}

void BoardSession::Execute(const std::string& line) {
    const std::string_view text = Trim(line);
    const size_t space = text.find(' ');
    const std::string word = Upper(text.substr(0, space));
    // For "flood  500" the word is "FLOOD" and the argument "500". The argument is a view into
    // line, so a handler reads it before it calls Ready, which clears line_.
    const std::string_view argument = space == std::string_view::npos ? std::string_view() : Trim(text.substr(space));
    // Comes before the picture is cleared, so an empty line leaves the drawing on the screen.
    if (word.empty()) {
        Ready();
        return;
    }
    if (pictureWidth_ > 0) {
        // Queued ahead of the command's own output, so a second DRAW starts on an empty layer. An
        // unknown word clears the picture as well.
        out_ += Gfx("CLEAR", {0, 0, pictureWidth_, pictureHeight_});
        pictureWidth_ = pictureHeight_ = 0;
    }
    for (const Command& c : Commands()) {
        if (word == c.word || (c.alias && word == c.alias)) {
            (this->*c.run)(argument);
            return;
        }
    }
    out_ += "?SYNTAX ERROR\r\n";
    Ready();
}

void BoardSession::Help(std::string_view) {
    out_ += "Commands (type one and press Enter; small letters do too):\r\n";
    for (const Command& c : Commands()) {
        char buf[128];
        // Only the main word is shown, not the alias; a word of more than eight letters would
        // shift its summary out of the column.
        std::snprintf(buf, sizeof buf, "  %-8s %s\r\n", c.word, c.summary);
        out_ += buf;
    }
    out_ += "Backspace rubs out, Ctrl-U erases the line, Ctrl-C cancels it.\r\n";
    Ready();
}

void BoardSession::Colours(std::string_view) {
    out_ += ColourChart();
    Ready();
}

void BoardSession::Boxes(std::string_view) {
    out_ += BoxChart();
    Ready();
}

void BoardSession::Cls(std::string_view) {
    // The layer's size is not known here; the terminal clips the rectangle.
    out_ += "\x1b[0m\x1b[2J\x1b[H" + Gfx("CLEAR", {0, 0, 32767, 32767});
    Ready();
}

// Only asks for the size. The drawing is done in FinishSize, when the answer is complete or the
// wait runs out.
void BoardSession::Draw(std::string_view) {
    out_ += "DRAW: asking for the layer's size first\r\n" + Gfx("?");
    sizeUse_ = SizeUse::Picture;
    // Bytes left from an earlier reply would otherwise stand in front of the new one.
    sizeReply_.clear();
    requestTick_ = ticks_.GetTickCount();
    mode_ = Mode::AwaitSize;
}

void BoardSession::SizeReport(std::string_view) {
    out_ += "SIZE: asking for the graphics layer's size (DLE ? CR)\r\n" + Gfx("?");
    sizeUse_ = SizeUse::Report;
    sizeReply_.clear();
    requestTick_ = ticks_.GetTickCount();
    mode_ = Mode::AwaitSize;
}

void BoardSession::OnSizeByte(uint8_t b) {
    if (b == kCr) {
        // The CR ends the reply and is not stored. It ends an overlong reply too, of which only
        // the first kMaxSizeReply bytes were kept.
        FinishSize(true);
    } else if (sizeReply_.size() < kMaxSizeReply) {
        sizeReply_ += static_cast<char>(b);
    }
}

void BoardSession::FinishSize(bool answered) {
    int w = kDefaultWidth, h = kDefaultHeight;
    // After a timeout the parse is skipped, so half a reply is ignored and the default size
    // stands.
    const bool valid = answered && ParseSizeReport(sizeReply_, w, h);
    char buf[192];
    if (sizeUse_ == SizeUse::Picture) {
        out_ += Picture(w, h);
        // Remembered so that Execute knows which area to clear before the next command.
        pictureWidth_ = w;
        pictureHeight_ = h;
        if (!valid) {
            std::snprintf(buf, sizeof buf, "(no size report came back: drawn for %d x %d)\r\n", w, h);
            out_ += buf;
        }
    } else if (valid) {
        // sizeReply_ holds at most 32 bytes, so the line fits in buf. The cell size assumes 80
        // columns and 24 rows: 640 x 480 gives 8 x 20.
        std::snprintf(buf, sizeof buf, "  the terminal answered \"%s\": %d x %d pixels, cells of %d x %d\r\n",
                      sizeReply_.c_str(), w, h, w / 80, h / 24);
        out_ += buf;
    } else if (answered) {
        out_ += "  the terminal answered \"" + Readable(sizeReply_) + "\", which is not a size report\r\n";
    } else {
        out_ += "  no answer came back within a second\r\n";
    }
    Ready();
}

void BoardSession::CursorReport(std::string_view) {
    // Three questions: here, and (saved and restored around it) two corners.
    out_ += "CURSOR: the board asks where the cursor is (ESC[6n); first here ->\x1b[6n";
    // The literals are split after the escape byte because a hex escape takes in every hex digit
    // that follows, so the 7 (save cursor) and the 8 (restore) would become part of it. The
    // corners are asked in the order that kWhere in FinishCursor names them.
    out_ +=
        "\x1b"
        "7\x1b[24;80H\x1b[6n\x1b[1;1H\x1b[6n\x1b"
        "8\r\n";
    // A fresh scanner, so that a report cut off during an earlier CURSOR cannot run into this one.
    cursorScanner_ = CursorReportScanner();
    cursorAnswers_ = 0;
    requestTick_ = ticks_.GetTickCount();
    mode_ = Mode::AwaitCursor;
}

void BoardSession::OnCursorByte(uint8_t b) {
    if (!cursorScanner_.Feed(b)) return;
    // The index stays in range because the last expected answer calls FinishCursor, which leaves
    // this mode.
    cursorRows_[cursorAnswers_] = cursorScanner_.Row();
    cursorColumns_[cursorAnswers_] = cursorScanner_.Column();
    if (++cursorAnswers_ == kCursorQueries) FinishCursor();
}

// Runs when all answers are in or when time is up; places without an answer are reported as such.
// Answers are matched to places only by the order they arrive in.
void BoardSession::FinishCursor() {
    static const char* const kWhere[kCursorQueries] = {"after the arrow", "bottom right", "top left"};
    for (int i = 0; i < kCursorQueries; ++i) {
        char buf[128];
        if (i < cursorAnswers_)
            std::snprintf(buf, sizeof buf, "  %-15s ESC[%d;%dR: row %d, column %d\r\n", kWhere[i], cursorRows_[i],
                          cursorColumns_[i], cursorRows_[i], cursorColumns_[i]);
        else
            std::snprintf(buf, sizeof buf, "  %-15s no answer within a second\r\n", kWhere[i]);
        out_ += buf;
    }
    Ready();
}

void BoardSession::Flood(std::string_view count) {
    // 0 stands for no limit. ParseCount refuses 0, so a typed count cannot be confused with it.
    floodLimit_ = 0;
    if (!count.empty() && !ParseCount(count, floodLimit_)) {
        out_ += "?ILLEGAL QUANTITY: FLOOD takes a count of 1 to 1000000\r\n";
        Ready();
        return;
    }
    out_ += floodLimit_ ? "FLOOD: lines as fast as the terminal takes them\r\n"
                        : "FLOOD: lines as fast as the terminal takes them; a key stops it\r\n";
    floodLines_ = 0;
    // Has to be set before RefillFlood, which may queue a small count whole and end the flood at
    // once; set afterwards, it would undo the return to the prompt.
    mode_ = Mode::Flood;
    RefillFlood();
}

void BoardSession::RefillFlood() {
    // Fills to twice the mark, while Tick calls only below the mark, so lines are made in batches
    // and out_ stays bounded.
    while (out_.size() < 2 * kFloodLowWater) {
        if (floodLimit_ && floodLines_ == floodLimit_) {
            EndFlood();
            return;
        }
        out_ += FloodLine(floodLines_++);
    }
}

void BoardSession::EndFlood() {
    char buf[96];
    // floodLines_ counts lines put into out_. Those still waiting there go out ahead of this
    // message, so the number agrees with what is printed.
    std::snprintf(buf, sizeof buf, "\x1b[0m\r\nFLOOD: %s after %u lines\r\n", floodLimit_ ? "done" : "stopped",
                  static_cast<unsigned>(floodLines_));
    out_ += buf;
    Ready();
}

void BoardSession::Slow(std::string_view form) {
    const SlowForm* chosen = FindSlowForm(form);
    // A null result means an unknown form, and the board stays at the prompt.
    if (!chosen) {
        out_ += "?SYNTAX ERROR: SLOW, SLOW PLAIN or SLOW QUIET\r\n";
        Ready();
        return;
    }
    slow_.Begin(out_, *chosen);
    mode_ = Mode::Slow;
}

bool BoardSession::TimedOut() const {
    // The unsigned difference stays right when the tick counter wraps: a request at 0xFFFFFF00
    // seen at 0x00000100 has waited 512 ms.
    return static_cast<uint32_t>(ticks_.GetTickCount() - requestTick_) >= kReplyTimeoutMs;
}

void BoardSession::Tick() {
    switch (mode_) {
        case Mode::Offline:
        case Mode::Prompt: return;
        case Mode::AwaitSize:
            if (TimedOut()) FinishSize(false);
            return;
        case Mode::AwaitCursor:
            if (TimedOut()) FinishCursor();
            return;
        case Mode::Flood:
            if (out_.size() < kFloodLowWater) RefillFlood();
            return;
        case Mode::Slow:
            // Run returns true when the slow editor has finished, and only then does the prompt
            // come back.
            if (slow_.Run(out_)) Ready();
            return;
    }
}

// The milliseconds until Tick has something to do: 0 for now, -1 when no timer is needed.
int BoardSession::MsToNextWork() {
    switch (mode_) {
        case Mode::Offline:
        case Mode::Prompt: return -1;
        case Mode::AwaitSize:
        case Mode::AwaitCursor: {
            const uint32_t waited = ticks_.GetTickCount() - requestTick_;
            // The test for an expired wait comes first, as the unsigned subtraction would
            // otherwise wrap.
            return waited >= kReplyTimeoutMs ? 0 : static_cast<int>(kReplyTimeoutMs - waited);
        }
        // With enough text queued there is nothing to do until out_ has drained, which is no
        // matter of time, hence -1.
        case Mode::Flood: return out_.size() < kFloodLowWater ? 0 : -1;
        case Mode::Slow: return slow_.MsToNextWork();
    }
    return -1;
}

}  // namespace vex::demo

/*
 * Plays a board's output on a model of one screen line and cuts the listing out of the lines that
 * result. Each byte goes first to the escape-sequence state machine; what that does not take moves
 * the cursor or is written at it, and LF moves the line to the finished ones. Cursor, line and
 * sequence state outlast a call to Feed, so input may be split anywhere. The listing is then
 * chosen by narrowing a range over the finished lines, which leaves the cleaner unchanged.
 */
#include "texttools/listing_text.h"

#include <algorithm>

namespace vex {

namespace {

constexpr uint8_t kBs = 0x08, kTab = 0x09, kLf = 0x0A, kCr = 0x0D, kCan = 0x18, kSub = 0x1A, kEsc = 0x1B, kBel = 0x07,
                  kDel = 0x7F;
// A sequence's parameters beyond this are not a line editor's: the rest is dropped.
constexpr size_t kMaxParamBytes = 32;
// An OSC (a title) that never ends must not swallow the listing after it.
constexpr size_t kMaxOscBytes = 256;
constexpr size_t kMaxParam = kMaxListingLineBytes;

// With nothing but blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string goes.
void TrimBlanks(std::string& s) { s.erase(s.find_last_not_of(' ') + 1); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The line ends with the command, standing alone: at its start or after a
// prompt's last character, which is no letter or digit.
bool IsEcho(const std::string& line, std::string_view command) {
    // The size check keeps the subtraction below from wrapping.
    if (command.empty() || line.size() < command.size()) return false;
    const size_t at = line.size() - command.size();
    for (size_t i = 0; i < command.size(); ++i)
        if (Upper(line[at + i]) != Upper(command[i])) return false;
    if (at == 0) return true;
    const unsigned char before = static_cast<unsigned char>(line[at - 1]);
    // For LIST, ">list" is an echo and "XLIST" is not.
    return !((before >= '0' && before <= '9') || (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z'));
}

}  // namespace

void ListingCleaner::Feed(std::string_view bytes) {
    for (char c : bytes) Put(static_cast<uint8_t>(c));
}

std::string ListingCleaner::Partial() const {
    std::string s = line_;
    TrimBlanks(s);
    return s;
}

void ListingCleaner::EndLine() {
    TrimBlanks(line_);
    lines_.push_back(std::move(line_));
    // A moved-from string has no promised content, so it is cleared before the next line is built
    // in it.
    line_.clear();
    col_ = 0;
}

// Skips i semicolons, then reads digits: of "5;12", parameter 1 is 12.
size_t ListingCleaner::Param(size_t i, size_t fallback) const {
    size_t at = 0;
    for (size_t k = 0; k < i; ++k) {
        at = params_.find(';', at);
        if (at == std::string::npos) return fallback;
        ++at;
    }
    size_t n = 0;
    bool digits = false;
    for (; at < params_.size() && params_[at] >= '0' && params_[at] <= '9'; ++at) {
        // Clamped at every digit, so a long run of digits cannot overflow: n * 10 + 9 is at most
        // 40969 here.
        n = std::min(n * 10 + static_cast<size_t>(params_[at] - '0'), kMaxParam);
        digits = true;
    }
    return digits && n != 0 ? n : fallback;
}

void ListingCleaner::Csi(uint8_t final) {
    // ESC [ ? 25 l and the like set modes; they do not touch the line.
    if (!params_.empty() && (params_[0] == '?' || params_[0] == '>' || params_[0] == '<' || params_[0] == '=')) return;
    const size_t n = Param(0, 1);
    switch (final) {
        case 'K':
        case 'J': {
            // Read again with fallback 0, as n has already turned an absent or zero mode into 1. J
            // acts as K because only one line is modelled.
            const size_t mode = Param(0, 0);
            if (mode == 0) {
                if (col_ < line_.size()) line_.resize(col_);
            } else if (mode == 1) {
                // The cell under the cursor is blanked too: at column 3, four cells go.
                std::fill_n(line_.begin(), std::min(col_ + 1, line_.size()), ' ');
            } else {
                // The cursor stays where it is; Act pads up to it when the next character comes.
                line_.clear();
            }
            break;
        }
        case 'C': col_ = std::min(col_ + n, kMaxListingLineBytes); break;
        // col_ is unsigned: moving back by more than col_ must stop at 0, not wrap.
        case 'D': col_ -= std::min(n, col_); break;
        // Columns count from 1 on the wire and from 0 here; n is at least 1, so n - 1 cannot wrap.
        case 'G': col_ = std::min(n - 1, kMaxListingLineBytes); break;
        case 'P':
            if (col_ < line_.size()) line_.erase(col_, std::min(n, line_.size() - col_));
            break;
        case '@':
            if (col_ < line_.size()) {
                line_.insert(col_, std::min(n, kMaxListingLineBytes), ' ');
                if (line_.size() > kMaxListingLineBytes) line_.resize(kMaxListingLineBytes);
            }
            break;
        case 'X':
            if (col_ < line_.size())
                std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(col_), std::min(n, line_.size() - col_), ' ');
            break;
        default: break;  // colours, cursor rows, the rest: nothing of the line's text
    }
}

void ListingCleaner::Put(uint8_t b) {
    if (!TakenBySequence(b)) Act(b);
}

bool ListingCleaner::TakenBySequence(uint8_t b) {
    // CAN and SUB cut a sequence short; ESC starts a new one.
    if (escape_ != Escape::None && (b == kCan || b == kSub)) {
        escape_ = Escape::None;
        return true;
    }
    switch (escape_) {
        case Escape::None: return false;
        case Escape::Started:
            if (b == '[') {
                escape_ = Escape::Csi;
                params_.clear();
            } else if (b == ']') {
                escape_ = Escape::Osc;
                params_.clear();
            } else if (b >= 0x20 && b <= 0x2F) {
                escape_ = Escape::Intermediate;
            } else if (b >= 0x30 && b <= 0x7E) {
                // A two-byte sequence such as ESC 7 ends here and leaves nothing.
                escape_ = Escape::None;
            } else if (b != kEsc) {
                escape_ = Escape::None;
                return false;  // a control byte ends the sequence and acts
            }
            return true;
        case Escape::Intermediate:
            // ESC ( B comes this way: the bracket led here, and B ends it.
            if (b >= 0x30 && b <= 0x7E) escape_ = Escape::None;
            if (b >= 0x20 && b <= 0x7E) return true;
            escape_ = b == kEsc ? Escape::Started : Escape::None;
            if (b == kEsc) return true;
            return false;
        case Escape::Csi: return TakenByCsi(b);
        case Escape::Osc:
        case Escape::OscEsc:
            // params_ serves only as a byte counter here, filled with dots; at the limit the
            // sequence is dropped and the bytes after it are text again.
            if (b == kBel || (escape_ == Escape::OscEsc && b == '\\') || params_.size() >= kMaxOscBytes) {
                escape_ = Escape::None;
            } else {
                escape_ = b == kEsc ? Escape::OscEsc : Escape::Osc;
                params_.push_back('.');
            }
            return true;
    }
    return false;
}

bool ListingCleaner::TakenByCsi(uint8_t b) {
    if (b >= 0x40 && b <= 0x7E) {
        escape_ = Escape::None;
        Csi(b);
        return true;
    }
    if (b >= 0x20 && b <= 0x3F) {
        // Bytes past the limit are still taken, so they do not show up as text before the final
        // byte.
        if (params_.size() < kMaxParamBytes) params_.push_back(static_cast<char>(b));
        return true;
    }
    if (b == kEsc) {
        escape_ = Escape::Started;
        return true;
    }
    if (b >= 0x20) {
        escape_ = Escape::None;  // not a sequence after all
        return true;
    }
    return false;  // a control byte inside a sequence acts, the sequence goes on
}

void ListingCleaner::Act(uint8_t b) {
    switch (b) {
        case kLf: EndLine(); return;
        case kCr: col_ = 0; return;
        case kBs:
            // Only the cursor moves; the character stays until it is overwritten or erased.
            if (col_ > 0) --col_;
            return;
        // Moves to the next multiple of 8, from 3 to 8 and from 8 to 16, without blanking what it
        // passes.
        case kTab: col_ = std::min((col_ / 8 + 1) * 8, kMaxListingLineBytes); return;
        case kEsc: escape_ = Escape::Started; return;
        case kDel: return;
        default:
            if (b < 0x20) return;
            break;
    }
    if (col_ >= kMaxListingLineBytes) return;
    if (col_ < line_.size()) {
        line_[col_] = static_cast<char>(b);
    } else {
        // A cursor beyond the end leaves a gap: with "AB" and column 5, three blanks go in before
        // the character.
        line_.append(col_ - line_.size(), ' ');
        line_.push_back(static_cast<char>(b));
    }
    ++col_;
}

ListingText MakeListing(const ListingCleaner& cleaner, std::string_view command, ListingLineEnd end,
                        std::string_view promptLine) {
    const std::vector<std::string>& lines = cleaner.Lines();
    size_t from = 0, to = lines.size();
    while (from < to && lines[from].empty()) ++from;
    if (from < to && IsEcho(lines[from], command)) ++from;
    while (from < to && lines[from].empty()) ++from;
    while (to > from && lines[to - 1].empty()) --to;
    // Only when nothing follows it: a partial line is then the prompt, and a finished line equal
    // to promptLine belongs to the listing. Finished lines have lost their trailing blanks, so
    // promptLine must come without them to match.
    if (!promptLine.empty() && cleaner.Partial().empty() && to > from && lines[to - 1] == promptLine) {
        --to;
        while (to > from && lines[to - 1].empty()) --to;
    }
    ListingText out;
    const std::string_view lineEnd = end == ListingLineEnd::CrLf ? "\r\n" : "\n";
    for (size_t i = from; i < to; ++i) {
        out.text += lines[i];
        out.text += lineEnd;
    }
    // No step above takes to below from, so the difference cannot wrap.
    out.lines = static_cast<uint32_t>(to - from);
    return out;
}

ListingText CleanListing(std::string_view received, std::string_view command, ListingLineEnd end,
                         std::string_view promptLine) {
    // A fresh cleaner for each call; text after the last LF stays in its partial line and is left
    // out.
    ListingCleaner cleaner;
    cleaner.Feed(received);
    return MakeListing(cleaner, command, end, promptLine);
}

}  // namespace vex

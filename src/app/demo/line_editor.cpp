#include "app/demo/line_editor.h"

namespace vex::demo {

namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kCtrlU = 0x15;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;

bool Printable(uint8_t b) { return (b >= 0x20 && b < kDel) || b >= 0x80; }

}  // namespace

void LineEditor::Clear() {
    text_.clear();
    bellRung_ = false;
}

// True when b belongs to a key sequence and is used up. A byte that cannot
// belong to one ends the sequence and is then handled on its own, so a lone
// Escape followed by Enter still ends the line.
bool LineEditor::SwallowEscape(uint8_t b) {
    switch (escape_) {
        case Escape::None: return false;
        case Escape::Started:
            if (b == '[') {
                escape_ = Escape::Csi;
                sequenceLength_ = 0;
                return true;
            }
            // ESC O and one more byte: the keypad and F1..F4 of many keyboards.
            escape_ = b == 'O' ? Escape::Ss3 : Escape::None;
            return b >= 0x20 && b < kDel;
        case Escape::Ss3: escape_ = Escape::None; return b >= 0x20 && b < kDel;
        case Escape::Csi:
            if (b >= 0x30 && b <= 0x3F && ++sequenceLength_ <= kMaxSequence) return true;
            escape_ = Escape::None;
            return b >= 0x40 && b <= 0x7E;
    }
    return false;
}

void LineEditor::RubOut(std::string& echo) {
    if (text_.empty()) return;
    text_.pop_back();
    echo += "\b \b";
    bellRung_ = false;
}

LineEditor::Result LineEditor::Feed(uint8_t b, std::string& echo) {
    if (SwallowEscape(b)) return Result::Editing;
    switch (b) {
        case kEsc: escape_ = Escape::Started; return Result::Editing;
        case kCr: echo += "\r\n"; return Result::Line;
        case kCtrlC: echo += "^C\r\n"; return Result::Cancelled;
        case kBackspace:
        case kDel: RubOut(echo); return Result::Editing;
        case kCtrlU:
            while (!text_.empty()) RubOut(echo);
            return Result::Editing;
        default: break;
    }
    if (!Printable(b)) return Result::Editing;
    if (text_.size() < kMaxLength) {
        text_ += static_cast<char>(b);
        echo += static_cast<char>(b);
    } else if (!bellRung_) {
        echo += '\a';
        bellRung_ = true;
    }
    return Result::Editing;
}

}  // namespace vex::demo

// What the receive path must make of a stream, rebuilt outside the terminal
// so the fuzzer can compare byte for byte. Used by receive_fuzz on its one
// thread, after a run, with the bytes that reached the ring and the lines the
// (shown) trace got.
//
// The model runs the same three stages as the pump: the escape collector,
// the graphics collector, then the screen. Where a sequence or a command
// starts and ends is a matter of its bytes alone, and the model finds that
// itself; whether it was accepted it reads from the next trace line, whose
// number, tag and body must be the ones the model expects. So what reaches
// the screen is the stream minus the accepted escape sequences and graphics
// commands, minus the line feeds swallowed after a command, minus the ENQs
// (each answered with an ACK), in order; rejected sequences come out whole.
// Of what reaches the screen, the log holds the bytes OutputChar records
// (BS, TAB, LF, CR and 32 up) and the bell counts the BELs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/terminal_types.h"
#include "fuzz_check.h"
#include "graphics/gfx_command.h"
#include "model/terminal.h"

namespace vex::fuzz {

class ShownBytesModel {
public:
    ShownBytesModel(const std::vector<std::string>& trace, char decimalPoint, int gfxWidth, int gfxHeight)
        : trace_(trace), decimalPoint_(decimalPoint), gfxWidth_(gfxWidth), gfxHeight_(gfxHeight) {}

    // One byte as the pump takes it from the ring.
    void Take(uint8_t b) { Escape(b); }

    // Everything the terminal showed, answered and still holds must be what
    // the model made of the same stream.
    void CheckOutcome(const vex::Terminal& t, std::string_view logged, size_t bells, std::string_view sent) const {
        const vex::EscFilterState& e = t.escFilter;
        const vex::GfxFilterState& g = t.gfxFilter;
        size_t notes = notes_;
        while (next_ + notes < trace_.size() && trace_[next_ + notes].rfind("NOTE: ", 0) == 0) ++notes;
        FUZZ_CHECK(next_ + notes == trace_.size());  // every trace line is a decision the model reached
        FUZZ_CHECK(logged == log_);
        FUZZ_CHECK(bells == bells_);
        CheckReplies(sent);
        FUZZ_CHECK(e.EscActive == escActive_ && e.EscBuf.View() == esc_);
        FUZZ_CHECK(g.GfxActive == gfxActive_ && g.GfxBuf.View() == gfx_);
        FUZZ_CHECK(g.GfxSkipLF == skipLf_);
    }

private:
    static constexpr uint8_t kEnq = 0x05, kBel = 0x07, kLf = 0x0A, kCr = 0x0D;
    static constexpr uint8_t kDle = 0x10, kEsc = 0x1B;
    static constexpr size_t kMaxCollected = 250;  // a longer one fails as it grows past this
    enum class Reply { kAck, kCursorReport, kSizeReport };

    static bool IsParamByte(uint8_t b) { return (b >= '0' && b <= '9') || b == ';' || b == '?'; }

    void Escape(uint8_t b) {
        if (b == kEsc) escActive_ = true;
        if (!escActive_) return Graphics(b);
        esc_.push_back(static_cast<char>(b));
        if (esc_.size() == 1) return;
        const bool tooLong = esc_.size() > kMaxCollected;
        const bool csi = esc_[1] == '[';
        if (!tooLong && csi && (esc_.size() == 2 || IsParamByte(b))) return;
        const bool pass = Decided("<ESC>", std::string_view(esc_).substr(1));
        FUZZ_CHECK(!(pass && tooLong));
        // Of the accepted sequences only the cursor-position request ends in 'n'.
        if (pass && csi && b == 'n') replies_.push_back(Reply::kCursorReport);
        const std::string done = std::move(esc_);
        esc_.clear();
        escActive_ = false;
        if (!pass)
            for (char c : done) Graphics(static_cast<uint8_t>(c));
    }

    void Graphics(uint8_t b) {
        if (skipLf_ && b == kLf) {
            skipLf_ = false;
            return;
        }
        if (b == kDle) gfxActive_ = true;
        if (!gfxActive_) return Screen(b);
        gfx_.push_back(static_cast<char>(b));
        const bool tooLong = gfx_.size() > kMaxCollected;
        if (!tooLong && b != kCr) return;
        // The trace leaves out the DLE and the last byte.
        const bool pass = Decided("<DLE>", std::string_view(gfx_).substr(1, gfx_.size() - 2));
        FUZZ_CHECK(!(pass && tooLong));
        if (!tooLong) {
            // The decision is the parser's: accepted exactly when it parses.
            GfxCommand cmd;
            FUZZ_CHECK(GfxParseCommand(gfx_, decimalPoint_, cmd) == pass);
            if (pass && cmd.Letter == '?') replies_.push_back(Reply::kSizeReport);
        }
        const std::string done = std::move(gfx_);
        gfx_.clear();
        gfxActive_ = false;
        if (pass)
            skipLf_ = true;
        else
            for (char c : done) Screen(static_cast<uint8_t>(c));
    }

    void Screen(uint8_t b) {
        if (b == kEnq)
            replies_.push_back(Reply::kAck);
        else if (b == kBel)
            ++bells_;
        else if (b == 8 || b == 9 || b == kLf || b == kCr || b >= 32)
            log_.push_back(static_cast<char>(b));
    }

    // The next trace line: "NNNNNN  PASS: " or "FAIL: ", the introducer's
    // name, the body; true for PASS.
    bool Decided(std::string_view introducer, std::string_view body) {
        // A NOTE saying why a command failed is no verdict of its own.
        while (next_ + notes_ < trace_.size() && trace_[next_ + notes_].rfind("NOTE: ", 0) == 0) ++notes_;
        FUZZ_CHECK(next_ + notes_ < trace_.size());
        const std::string_view line = trace_[next_++ + notes_];
        uint32_t number = static_cast<uint32_t>(next_ % 1000000);
        char digits[9] = "000000  ";
        for (int i = 5; i >= 0; --i, number /= 10) digits[i] = static_cast<char>('0' + number % 10);
        FUZZ_CHECK(line.size() >= 14 && line.substr(0, 8) == digits);
        const std::string_view verdict = line.substr(8, 6);
        FUZZ_CHECK(verdict == "PASS: " || verdict == "FAIL: ");
        FUZZ_CHECK(line.substr(14, introducer.size()) == introducer);
        FUZZ_CHECK(line.substr(14 + introducer.size()) == body);
        return verdict == "PASS: ";
    }

    // The replies in order: an ACK per ENQ, "\e[<row>;<col>R" per cursor
    // request (the model does not track the cursor; the numbers must be a
    // cursor position), "<width>, <height>\r" per size request.
    void CheckReplies(std::string_view sent) const {
        const std::string size = std::to_string(gfxWidth_) + ", " + std::to_string(gfxHeight_) + "\r";
        size_t at = 0;
        auto number = [&](int lo, int hi) {
            int v = 0;
            size_t digits = 0;
            for (; at < sent.size() && sent[at] >= '0' && sent[at] <= '9' && digits < 3; ++at, ++digits)
                v = v * 10 + (sent[at] - '0');
            FUZZ_CHECK(digits > 0 && v >= lo && v <= hi);
        };
        auto expect = [&](std::string_view s) {
            FUZZ_CHECK(sent.substr(at, s.size()) == s);
            at += s.size();
        };
        for (Reply r : replies_) {
            switch (r) {
                case Reply::kAck: expect(std::string_view("\x06", 1)); break;
                case Reply::kCursorReport:
                    expect("\x1b[");
                    number(1, kScreenRows);
                    expect(";");
                    number(1, kScreenCols + 1);
                    expect("R");
                    break;
                case Reply::kSizeReport: expect(size); break;
            }
        }
        FUZZ_CHECK(at == sent.size());
    }

    const std::vector<std::string>& trace_;
    const char decimalPoint_;
    const int gfxWidth_, gfxHeight_;
    size_t next_ = 0;
    size_t notes_ = 0;  // NOTE lines passed over, which carry no number
    std::string esc_, gfx_;
    bool escActive_ = false, gfxActive_ = false, skipLf_ = false;
    std::string log_;
    size_t bells_ = 0;
    std::vector<Reply> replies_;
};

}  // namespace vex::fuzz

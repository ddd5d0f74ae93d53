/*
 * Turns the text a helper prints, arriving in pieces of any size, into a HelperReport. Feed cuts
 * it into lines, Line tries the known forms in order and updates report_, and a line that fits
 * none of them becomes the message. partial_ holds the unfinished line between Feed calls, so
 * Finish has to follow the last Feed or a closing line without CR or LF is lost.
 */
#include "session/transfer/lrzsz_progress.h"

#include <cctype>

namespace vex {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// The decimal number at the front of s (after blanks), and s moved past it.
bool TakeNumber(std::string_view& s, uint64_t& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    size_t i = 0;
    // At most 19 digits are read: 9999999999999999999 still fits in 64 bits, so v cannot overflow.
    // Further digits stay in s.
    uint64_t v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i < 19) v = v * 10 + (s[i++] - '0');
    // With no digit, out keeps its value, though the leading blanks are already gone from s.
    if (i == 0) return false;
    s.remove_prefix(i);
    out = v;
    return true;
}

// A name or message as the window may show it: controls become '?'.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 names stay whole.
        out += u == '\t' ? ' ' : (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    return out;
}

// "Bytes Sent:  65536/ 70000   BPS:31659 ETA 00:01" and the like.
void ReadBytesLine(std::string_view rest, HelperReport& r) {
    uint64_t n = 0;
    // The sample above gives done 65536, total 70000 and rate 31659. A field the line lacks keeps
    // its earlier value in r.
    if (!TakeNumber(rest, n)) return;
    r.done = n;
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
        if (TakeNumber(rest, n)) r.total = n;
    }
    const size_t bps = rest.find("BPS:");
    if (bps != std::string_view::npos) {
        rest.remove_prefix(bps + 4);
        if (TakeNumber(rest, n)) r.bytesPerSecond = n;
    }
}

// Lines that only say the helper is at work, or how it ended by our signal.
bool Chatter(std::string_view line) {
    return line.find("waiting to receive") != std::string_view::npos ||
           line.find("Give your local") != std::string_view::npos || StartsWith(line, "Blocks received") ||
           line.find("caught signal") != std::string_view::npos || StartsWith(line, "Retry") ||
           line.find("sectors/kbytes") != std::string_view::npos;
}

}  // namespace

void LrzszProgress::Feed(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        // CR LF makes a second, empty line, which Line ignores. Past kMaxLine bytes the rest of a
        // line is dropped, so its start is what gets parsed.
        if (c == '\r' || c == '\n') {
            Line(partial_);
            partial_.clear();
        } else if (partial_.size() < kMaxLine) {
            partial_ += c;
        }
    }
}

void LrzszProgress::Finish() {
    Line(partial_);
    partial_.clear();
}

void LrzszProgress::Line(std::string_view raw) {
    const std::string_view line = Trim(raw);
    if (line.empty()) return;
    HelperReport& r = report_;
    for (std::string_view word : {std::string_view("Sending: "), std::string_view("Receiving: ")}) {
        if (!StartsWith(line, word)) continue;
        const std::string_view name = Trim(line.substr(word.size()));
        // YMODEM's closing empty header prints "Sending: " with no name.
        if (name.empty()) return;
        r.file = Printable(name);
        // A new file starts its counts afresh; the rate stays until the next "BPS:".
        r.done = r.total = 0;
        ++r.files;
        return;
    }
    // Trim has taken the blank after the colon, so a header without a name misses the words above.
    // Caught here, it neither counts as a file nor becomes the message.
    if (line == "Sending:" || line == "Receiving:") return;
    for (std::string_view word : {std::string_view("Bytes Sent:"), std::string_view("Bytes received:")}) {
        if (StartsWith(line, word)) return ReadBytesLine(line.substr(word.size()), r);
    }
    // "Xmodem sectors/kbytes sent: 546/68k": 128-byte sectors.
    if (const size_t at = line.find("sectors/kbytes sent:"); at != std::string_view::npos) {
        // 20 is the length of the searched text. In the sample, 546 sectors make 69888 bytes. This
        // test has to come before Chatter, which drops lines with "sectors/kbytes".
        std::string_view rest = line.substr(at + 20);
        uint64_t sectors = 0;
        if (TakeNumber(rest, sectors)) r.done = sectors * 128;
        return;
    }
    if (line == "Transfer complete") {
        r.complete = true;
        return;
    }
    if (const size_t at = line.find("skipped: "); at != std::string_view::npos) {
        r.skipped += (r.skipped.empty() ? "" : ", ") + Printable(Trim(line.substr(at + 9)));
        return;
    }
    if (Chatter(line)) return;
    // A later message replaces an earlier one, so the last stands.
    r.message = Printable(line);
}

}  // namespace vex

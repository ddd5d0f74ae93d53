#include "texttools/macro_text.h"

#include "base/code_pages.h"

namespace vex {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next UTF-8 character of text at i (moved past it); -1 for a byte that
// starts no valid character (i moves by one).
int32_t NextChar(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i++]);
    if (b0 < 0x80) return b0;
    const int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) > text.size()) return -1;
    int32_t c = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) return -1;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    constexpr int32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    i += static_cast<size_t>(extra);
    return c;
}

// The terminal's byte for a character, as typed keys are sent; -1 when
// Windows-1252 has none.
int ByteFor(int32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int b = 0x80; b < 0xA0; ++b)
        if (Cp1252ToUnicode(static_cast<uint8_t>(b)) == c) return b;
    return -1;
}

// How a refusal names an unknown escape: "\q", or "this" where the
// backslash is followed by a control character or a broken byte.
std::string UnknownEscapeName(std::string_view text, size_t at) {
    size_t end = at;
    const int32_t shown = NextChar(text, end);
    if (shown < 0x20) return "this";
    return "\\" + std::string(text.substr(at, end - at));
}

MacroParse Refuse(size_t position, std::string what) {
    MacroParse p;
    p.problem = MacroProblem{position, std::move(what)};
    return p;
}

}  // namespace

MacroParse ParseMacroText(std::string_view text) {
    MacroParse out;
    MacroPiece piece;
    size_t bytes = 0;
    auto push = [&](uint8_t b) {
        piece.bytes += static_cast<char>(b);
        ++bytes;
    };
    size_t position = 0;  // of the character being read, 1-based
    for (size_t i = 0; i < text.size();) {
        ++position;
        const int32_t c = NextChar(text, i);
        if (c < 0) return Refuse(position, "a byte that is not UTF-8 text");
        if (c < 0x20 || c == 0x7F)
            return Refuse(position, "a control character; write it as an escape (\\r, \\n or \\xNN)");
        if (c != '\\') {
            const int b = ByteFor(c);
            if (b < 0)
                return Refuse(position,
                              "a character the terminal's code page (Windows-1252) lacks; write its byte as \\xNN");
            push(static_cast<uint8_t>(b));
        } else {
            if (i >= text.size()) return Refuse(position, "a lone \\ at the end (write \\\\ for a backslash)");
            const char e = text[i++];
            switch (e) {
                case 'r': push('\r'); break;
                case 'n': push('\n'); break;
                case '\\': push('\\'); break;
                case 'p':
                    // Pauses in a row add up before the bytes that follow them.
                    if (!piece.bytes.empty()) {
                        out.pieces.push_back(std::move(piece));
                        piece = MacroPiece{};
                    }
                    piece.pauseMs += kMacroPauseMs;
                    break;
                case 'x': {
                    const int hi = i < text.size() ? HexDigit(text[i]) : -1;
                    const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
                    if (hi < 0 || lo < 0) return Refuse(position, "\\x needs two hex digits (\\x03, \\x1B)");
                    i += 2;
                    push(static_cast<uint8_t>(hi * 16 + lo));
                    position += 2;
                    break;
                }
                default:
                    return Refuse(position, UnknownEscapeName(text, i - 1) +
                                                " is not an escape (use \\r, \\n, \\xNN, \\\\ or \\p)");
            }
            ++position;  // the escape's letter
        }
        if (bytes > kMaxMacroBytes)
            return Refuse(position, "the macro sends more than " + std::to_string(kMaxMacroBytes) + " bytes");
    }
    if (!piece.bytes.empty() || piece.pauseMs != 0) out.pieces.push_back(std::move(piece));
    return out;
}

std::string MacroTextProblem(std::string_view text) {
    const MacroParse p = ParseMacroText(text);
    if (!p.problem) return {};
    return "at position " + std::to_string(p.problem->position) + ": " + p.problem->what;
}

std::string MacroSettingName(int n) { return "Macro" + std::to_string(n); }

std::string MacroKeyName(int n) {
    static constexpr const char* kKeys[kMacroCount] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="};
    return n >= 1 && n <= kMacroCount ? std::string("Alt+") + kKeys[n - 1] : std::string();
}

}  // namespace vex

#include "graphics/gfx_command.h"

#include "graphics/gfx_number.h"

namespace vex {

namespace {

constexpr char kTab = '\t';

bool IsSeparator(uint8_t b) { return b <= 0x20 || b == ',' || b == ';'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct FullWord {
    std::string_view word;
    char letter;
};
constexpr FullWord kFullWords[] = {
    {"CLEAR", 'C'}, {"INK", 'I'},    {"LINE", 'L'},   {"PLOT", 'P'},   {"ARC", 'A'},
    {"FILL", 'F'},  {"MOVETO", 'M'}, {"DRAWTO", 'D'}, {"SCROLL", 'S'},
};

// Every separator byte becomes one TAB, runs of them collapse, and none is
// left at either end. Returns the length of the text written to out.
size_t Normalise(std::string_view in, char* out) {
    size_t n = 0;
    for (char c : in) {
        if (IsSeparator(static_cast<uint8_t>(c))) {
            if (n > 0 && out[n - 1] != kTab) out[n++] = kTab;
        } else {
            out[n++] = c;
        }
    }
    if (n > 0 && out[n - 1] == kTab) --n;
    return n;
}

}  // namespace

int GfxArgCount(char letter) {
    switch (letter) {
        case 'A':
        case 'S': return 6;
        case 'C':
        case 'I':
        case 'L': return 4;
        case 'D':
        case 'F':
        case 'M':
        case 'P': return 2;
        case '?': return 0;
        default: return -1;
    }
}

bool GfxParseCommand(std::string_view bytes, char decimalPoint, GfxCommand& cmd) {
    char text[256];
    if (bytes.size() > sizeof text) return false;
    const size_t len = Normalise(bytes, text);
    if (len == 0) return false;
    std::string_view rest(text, len);

    // The command word ends at the first TAB, or at a sign before it; a sign
    // stays with the first argument. With no TAB the whole text is the word,
    // taken as it is.
    char word[256];
    size_t wordLen;
    const size_t tab = rest.find(kTab);
    if (tab == std::string_view::npos) {
        wordLen = rest.size();
        for (size_t i = 0; i < wordLen; ++i) word[i] = rest[i];
        rest = {};
    } else {
        size_t p = tab;
        const size_t sign = rest.substr(0, tab).find_first_of("+-");
        if (sign != std::string_view::npos) p = sign;
        wordLen = p;
        for (size_t i = 0; i < wordLen; ++i) word[i] = Upper(rest[i]);
        rest.remove_prefix(rest[p] == kTab ? p + 1 : p);
    }
    std::string_view w(word, wordLen);

    char letter = 0;
    if (w.size() == 1) {
        letter = w[0];
    } else {
        for (const FullWord& f : kFullWords)
            if (w == f.word) letter = f.letter;
        if (letter == 0) return false;
    }
    const int count = GfxArgCount(letter);
    if (count < 0) return false;

    cmd.Letter = letter;
    cmd.Count = count;
    for (int i = 0; i < count; ++i) {
        const size_t end = rest.find(kTab);
        std::string_view piece = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!GfxParseNumber(piece, decimalPoint, cmd.Args[static_cast<size_t>(i)])) return false;
    }
    return true;
}

char GfxDigitAfterLetter(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSeparator(static_cast<uint8_t>(text[i]))) ++i;
    if (i + 1 >= text.size()) return 0;
    const char letter = Upper(text[i]);
    const char next = text[i + 1];
    return GfxArgCount(letter) > 0 && next >= '0' && next <= '9' ? letter : 0;
}

}  // namespace vex

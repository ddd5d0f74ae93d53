// A key macro's text as the user writes it, and the bytes it sends. The
// text is kept in the settings as written (one line, readable in the file);
// these escapes stand for what cannot be typed on one line:
//
//     \r  CR      \n  LF      \xNN  the byte NN (two hex digits)
//     \\  a backslash         \p    a pause of 100 ms
//
// Any other character goes as typed, in the terminal's code page
// (Windows-1252, as typed keys do). A text with a bad escape, a control
// character or a character the code page lacks is refused, and the problem
// says where: the 1-based position of the character, as an editor counts.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

inline constexpr uint32_t kMacroPauseMs = 100;
// More than a key should ever send; a longer text is refused.
inline constexpr size_t kMaxMacroBytes = 4096;
// Alt+1..Alt+9, Alt+0, Alt+- and Alt+= in the number row.
inline constexpr int kMacroCount = 12;

// What a macro sends: pieces of bytes, each after its pause (a multiple of
// kMacroPauseMs; 0 for the first piece of a text that starts with bytes).
struct MacroPiece {
    uint32_t pauseMs = 0;
    std::string bytes;
    friend bool operator==(const MacroPiece&, const MacroPiece&) = default;
};

struct MacroProblem {
    size_t position = 0;  // 1-based character position in the text
    std::string what;     // "\q is not an escape", in words that follow "at position N: "
};

struct MacroParse {
    std::vector<MacroPiece> pieces;       // empty for an empty text
    std::optional<MacroProblem> problem;  // set: the text is refused, pieces empty
};

// text: UTF-8, as the settings and the editor hold it.
MacroParse ParseMacroText(std::string_view text);

// "at position 5: \q is not an escape (use \r, \n, \xNN, \\ or \p)";
// empty when the text is good.
std::string MacroTextProblem(std::string_view text);

// The settings value of macro n (1..12): "Macro1".."Macro12".
std::string MacroSettingName(int n);
// The key that sends macro n, as the editor and README name it: "Alt+1".
std::string MacroKeyName(int n);

}  // namespace vex

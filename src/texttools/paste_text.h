// The text of a paste before it is sent: the bytes the clipboard and a text
// file give, and the normalisation that leaves one kind of line end, no
// control characters and no trailing blanks. Pure functions and one reader;
// called on the GUI thread by the paste commands, and by tests and benches.
// Every step is linear in the text: a paste of a large file costs one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex {

// The longest text a paste can hold: its positions are 32-bit and 1-based,
// one past the end included.
constexpr size_t kMaxPasteBytes = 0x7FFFFFFE;

// The clipboard's UTF-8 text as the clipboard's ANSI text format gives it:
// Windows-1252 bytes, each character it cannot hold (and each byte that is
// not UTF-8) as "?". The format is a zero-terminated string, so the text
// ends at the first NUL.
std::string ClipboardTextBytes(std::string_view utf8);

// A text file's bytes as a list of lines joined again with CR LF after every
// line, the last one included. A line ends at CR LF, at a lone LF or at a
// lone CR; a NUL ends the text (a line cut by it still counts). Fed in
// pieces as the file is read; a CR LF may be split between two pieces.
class LineJoiner {
public:
    // False once a NUL has been met: the rest is not looked at.
    bool Feed(std::string_view bytes);
    // Ends a last line that had no line end and hands over the text.
    std::string Finish();
    // Room for the text of about this many bytes, so it grows in one step.
    void Reserve(size_t bytes);
    size_t Size() const { return text_.size(); }

private:
    void EndLine();

    std::string text_;
    bool lineOpen_ = false;
    bool afterCr_ = false;
    bool ended_ = false;
};

std::string JoinLines(std::string_view fileBytes);

// Reads a file as lines, as above. Empty when it cannot be opened or read,
// or when it is too large for a paste.
std::optional<std::string> LoadTextFile(const std::string& path);

// In place, in this order: every CR LF becomes CR (so does a CR followed by
// several LFs); every other LF becomes CR; every byte below 32 but CR goes
// (tabs too; 127..255 stay); the blanks before every CR go; the blanks at
// the end go.
void NormalisePaste(std::string& text);

}  // namespace vex

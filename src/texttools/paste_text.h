// The text of a paste before it is sent: the bytes the clipboard and a text
// file give, and the normalisation that leaves one kind of line end, no
// control characters and no trailing blanks. Pure functions and one reader;
// called on the GUI thread by the paste commands, and by tests and benches.
// Every step is linear in the text: a paste of a large file costs one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_id.h"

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
    // The text so far, for a PasteNormaliser to work on between feeds: the
    // joiner only appends to it.
    std::string& Text() { return text_; }

private:
    void EndLine();

    std::string text_;
    bool lineOpen_ = false;
    bool afterCr_ = false;
    bool ended_ = false;
};

std::string JoinLines(std::string_view fileBytes);

// The most a character device named as a paste source gives (a terminal
// or /dev/urandom has no end of its own).
constexpr size_t kMaxDevicePasteBytes = 16u << 20;

// Why a file gave no text to paste.
enum class TextFileFault {
    None,
    CannotOpen,     // error says why
    NotAFile,       // a folder, a FIFO, a socket, a block device
    IsTheLog,       // the file the output log writes
    TooLarge,       // more than a paste holds
    Empty,          // no bytes at all
    StartsWithNul,  // a NUL first: a binary file, nothing before it
    CannotRead,     // error says why
};

struct TextFileLoad {
    std::optional<std::string> text;  // the joined lines; empty on a fault
    TextFileFault fault = TextFileFault::None;
    int error = 0;      // errno for CannotOpen and CannotRead
    unsigned mode = 0;  // st_mode for NotAFile
    FileId id;          // the file read
    int32_t tabs = 0;   // tabs the normalising read removed, for the summary
};

// NormalisePaste over a text that grows at its end: each Run normalises,
// in place, what was added since the last one (the text shrinks to what is
// decided so far); Finish ends it. So a large file is normalised slice by
// slice as it is read.
class PasteNormaliser {
public:
    void Run(std::string& text);
    // Returns how many tabs the whole run removed.
    int32_t Finish(std::string& text);

private:
    size_t w_ = 0;     // the text before this is normalised
    size_t keep_ = 0;  // and this much of it stays even if the text ends
    bool afterCr_ = false;
    int32_t tabs_ = 0;  // tabs dropped so far
};

// A text file read a slice at a time, so a window can read a large one
// between its other events: Open decides at once (without waiting) whether
// the file is one to read, Step reads on, Take hands over the result.
class TextFileReader {
public:
    TextFileReader() = default;
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // False when the file gives no text; Take then says why. normalise:
    // the text comes as NormalisePaste leaves it, done slice by slice.
    bool Open(const std::string& path, const FileId& avoid = {}, bool normalise = false);
    // Reads about maxBytes more; true once the file is read to its end or
    // has failed.
    bool Step(size_t maxBytes);
    // The file's size as it was opened (0 for a device).
    size_t Size() const { return size_; }
    // The file read, known from a successful Open on.
    FileId Id() const { return load_.id; }
    TextFileLoad Take();

private:
    bool Fail(TextFileFault fault, int error = 0);
    bool Finish();

    int fd_ = -1;
    bool device_ = false;
    bool normalise_ = false;
    bool done_ = false;
    size_t size_ = 0;
    size_t read_ = 0;
    std::unique_ptr<char[]> buf_;
    LineJoiner joiner_;
    PasteNormaliser normaliser_;
    TextFileLoad load_;
};

// Reads a file as lines, as above, without ever waiting: opened non-blocking
// and taken only when it is a plain file (at most kMaxPasteBytes) or a
// character device named on purpose (at most kMaxDevicePasteBytes, what it
// has ready). A FIFO, socket or folder is refused at once, as is avoid (the
// file being logged to).
TextFileLoad ReadTextFile(const std::string& path, const FileId& avoid = {});

// The fault in words, for a message after the file's name: "is a pipe
// (FIFO), not a file", "is empty", ...
std::string TextFileFaultText(const TextFileLoad& load);

// ReadTextFile's text alone.
std::optional<std::string> LoadTextFile(const std::string& path);

// In place, in this order: every CR LF becomes CR (so does a CR followed by
// several LFs); every other LF becomes CR; every byte below 32 but CR goes
// (tabs too; 127..255 stay); the blanks before every CR go; the blanks at
// the end go.
void NormalisePaste(std::string& text);

}  // namespace vex

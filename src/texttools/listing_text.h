// A board's listing as a text file: what the board printed after its list
// command, cleaned of what only a screen needs. The board's output is played
// on a model of its current line (a cursor and the characters it overwrites),
// so a line editor's redraws (CR and the line again, ESC [ K, backspaces,
// the cursor moved and characters deleted) leave the line as it finally
// stands; escape sequences and control bytes leave nothing else. A line ends
// at LF (CR LF too: the CR only moves the cursor). Pure functions; called on
// the GUI thread by the listing capture, and by tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

// How the saved file ends its lines.
enum class ListingLineEnd { Lf, CrLf };

// The longest line the model keeps; a cursor moved beyond it stays there.
constexpr size_t kMaxListingLineBytes = 4096;

// The board's output fed in pieces, as it arrives; an escape sequence or
// CR LF may be split between two pieces.
class ListingCleaner {
public:
    void Feed(std::string_view bytes);
    // The lines ended so far, without their trailing blanks.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The line not yet ended: after the listing, the board's prompt.
    std::string Partial() const;

private:
    enum class Escape { None, Started, Csi, Osc, OscEsc, Intermediate };
    void Put(uint8_t b);
    // Whether an escape sequence under way took b; false when b acts.
    bool TakenBySequence(uint8_t b);
    bool TakenByCsi(uint8_t b);  // the same inside ESC [ ... final
    // A byte outside any sequence: a control's move, or a character.
    void Act(uint8_t b);
    void Csi(uint8_t final);
    void EndLine();
    // The n-th parameter of the CSI sequence, or fallback when absent or 0.
    size_t Param(size_t i, size_t fallback) const;

    std::vector<std::string> lines_;
    std::string line_;
    size_t col_ = 0;
    Escape escape_ = Escape::None;
    std::string params_;
};

struct ListingText {
    std::string text;    // the lines, each followed by the chosen line end
    uint32_t lines = 0;  // how many
};

// The listing out of everything the board printed after command went: the
// first line when it is the command's echo (it ends with the command, in
// any case, behind whatever prompt), blank lines at either end, and the
// line not ended (the prompt the board printed last) go; so does a last
// line that is promptLine, a prompt that ends its line ("Ok").
ListingText CleanListing(std::string_view received, std::string_view command, ListingLineEnd end = ListingLineEnd::Lf,
                         std::string_view promptLine = {});

// The same for lines a ListingCleaner has already made.
ListingText MakeListing(const ListingCleaner& cleaner, std::string_view command, ListingLineEnd end,
                        std::string_view promptLine = {});

}  // namespace vex

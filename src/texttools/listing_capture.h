// Capturing the board's listing: the list command is sent once a paste has
// ended and the board has gone quiet, then everything the board prints is
// kept until it has been quiet after its prompt. The board's bytes come from
// the port as they are read (ListingReceived, the port's observer), so the
// screen, the log and the trace see them as ever. While a capture runs the
// keyboard sends nothing into it. GUI thread; time from the terminal's ticks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/listing_state.h"
#include "model/port_tap.h"

namespace vex {

class Terminal;

// Before the command goes, the board's own output (a paste's last echo and
// prompt) must have settled this long.
constexpr uint32_t kListingStartQuietMs = 300;
// A board that never goes quiet for the command is given up on after this.
constexpr uint32_t kListingMaxWaitMs = 10000;
// The listing is over once the board has been quiet this long after a line
// it has not ended (its prompt)...
constexpr uint32_t kListingPromptQuietMs = 500;
// ...or this long after a line end (a board whose prompt ends its line, or
// one still thinking before it lists).
constexpr uint32_t kListingLineQuietMs = 2000;
// A board that prints nothing at all for this long after the command did
// not take it.
constexpr uint32_t kListingNoAnswerMs = 3000;
// More than any board's program; a capture that reaches it fails rather
// than save a part.
constexpr size_t kMaxListingBytes = 16u << 20;
// The longest list command: one line of the board's editor.
constexpr size_t kMaxListCommandBytes = 64;

enum class ListingEnd {
    Running,
    Done,        // the board printed and went quiet: the listing is in Received
    NoAnswer,    // nothing came back
    NotQuiet,    // the board never went quiet for the command
    PortClosed,  // the port closed (or was never open)
    TooLarge,    // more than kMaxListingBytes
    Cancelled,
};

// Why a list command cannot be sent, in words; empty when it can: not
// empty, at most kMaxListCommandBytes, no control characters (a CR inside
// would send a second command).
std::string ListCommandProblem(const std::string& command);

// Starts a capture; false when one runs already or the command is refused.
// Offline, the next tick ends it as PortClosed.
bool StartListing(ListingState& listing, const std::string& command, uint32_t now);

// Bytes read from the port at tick, as they are read; kept only while
// capturing. ListingTap calls it.
void ListingReceived(ListingState& listing, const uint8_t* bytes, size_t n, uint32_t tick);

// The capture's observer on the port's tap, listed only while a save runs.
class ListingTap final : public PortObserver {
public:
    explicit ListingTap(ListingState& listing) : listing_(listing) {}
    void Received(const uint8_t* bytes, uint32_t count, uint32_t tick) override {
        ListingReceived(listing_, bytes, count, tick);
    }
    void Sent(const uint8_t*, uint32_t, uint32_t) override {}

private:
    ListingState& listing_;
};

// Sends the command when its time has come, and tells whether the capture
// has ended and how. An ended capture is idle again; a Done one leaves what
// the board printed in t.listing.Received for the caller to take.
ListingEnd ListingTick(Terminal& t);

// Alt+Z: the capture ends at once; nothing is kept.
void CancelListing(ListingState& listing);

bool ListingRuns(const Terminal& t);

// The end in words: "the board did not answer LIST" ...; empty for Done and Running.
std::string ListingEndText(ListingEnd end, const std::string& command);

}  // namespace vex

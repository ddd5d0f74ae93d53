// The board's listing being captured: the command, what the board printed
// after it, and the times that tell when it has finished. Written by the
// listing capture alone (its byte observer and its tick).
#pragma once

#include <cstdint>
#include <string>

namespace vex {

// Idle; waiting for a paste to end and the board to go quiet; the command
// sent and the board's answer being collected.
enum class ListingPhase : uint8_t { Idle, Waiting, Capturing };

struct ListingState {
    ListingPhase Phase = ListingPhase::Idle;
    std::string Command;        // the list command, without its CR
    std::string Received;       // what the board printed since the command went
    uint32_t LineEnds = 0;      // LFs in Received: the progress the status row shows
    uint32_t QuietFrom = 0;     // Waiting: since when nothing else holds the capture back
    uint32_t SentTick = 0;      // when the command went
    uint32_t LastByteTick = 0;  // when the board last printed
    bool TooLarge = false;      // Received reached its bound: the capture fails
    // The board's prompt when it stands on a line of its own ("Ok"), read
    // off the screen as the command went: the same line after the listing
    // is the prompt again, not the program.
    std::string PromptLine;
};

}  // namespace vex

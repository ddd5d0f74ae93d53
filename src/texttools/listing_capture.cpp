#include "texttools/listing_capture.h"

#include <algorithm>

#include "model/terminal.h"
#include "serial/serial_port.h"
#include "texttools/macro_engine.h"

namespace vex {

namespace {

void Clear(ListingState& l, bool keepReceived) {
    std::string received = keepReceived ? std::move(l.Received) : std::string();
    std::string prompt = keepReceived ? std::move(l.PromptLine) : std::string();
    l = ListingState{};
    l.Received = std::move(received);
    l.PromptLine = std::move(prompt);
}

std::string ScreenRowText(const Terminal& t, int row, int cols) {
    std::string s(reinterpret_cast<const char*>(t.screen.ScreenText.Row(row)), static_cast<size_t>(cols));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// With the cursor at the start of a row, the board's prompt ended its
// line: it is the row above. A prompt beside the cursor ("> ") the
// cleaner finds by itself, as the line the board leaves open.
std::string PromptLineOnScreen(const Terminal& t) {
    const int row = std::clamp(t.screen.CurRow, 1, kScreenRows);
    const int col = std::clamp(t.screen.CurCol, 1, kScreenCols + 1);
    if (!ScreenRowText(t, row, col - 1).empty() || row == 1) return {};
    return ScreenRowText(t, row - 1, kScreenCols);
}

ListingEnd End(Terminal& t, ListingEnd end) {
    Clear(t.listing, end == ListingEnd::Done);
    return end;
}

// A paste (or a file still being read for one), a key macro between its
// pieces, a file transfer and keys still queued come first; then the
// board's own output must settle.
bool HeldBack(Terminal& t) {
    return t.paste.PastePos != 0 || t.paste.PasteLoading || MacroRunning(t) || t.link.TransferHold || TxWaiting(t) > 0;
}

ListingEnd Wait(Terminal& t) {
    ListingState& l = t.listing;
    if (HeldBack(t)) {
        l.QuietFrom = t.Now();
        return ListingEnd::Running;
    }
    if (t.Elapsed(t.link.LastRxTick) < kListingStartQuietMs) {
        if (t.Elapsed(l.QuietFrom) >= kListingMaxWaitMs) return End(t, ListingEnd::NotQuiet);
        return ListingEnd::Running;
    }
    ShortString s;
    for (char c : l.Command) s.Push(static_cast<uint8_t>(c));
    s.Push('\r');
    if (!WritePort(t, s)) return ListingEnd::Running;  // busy or full: tried again next tick
    l.Phase = ListingPhase::Capturing;
    l.PromptLine = PromptLineOnScreen(t);
    l.SentTick = l.LastByteTick = t.Now();
    l.Received.clear();
    l.LineEnds = 0;
    return ListingEnd::Running;
}

ListingEnd Capture(Terminal& t) {
    ListingState& l = t.listing;
    if (l.TooLarge) return End(t, ListingEnd::TooLarge);
    if (l.Received.empty())
        return t.Elapsed(l.SentTick) >= kListingNoAnswerMs ? End(t, ListingEnd::NoAnswer) : ListingEnd::Running;
    // A line not ended is the prompt the board printed last.
    const bool promptLast = l.Received.back() != '\n';
    const uint32_t quiet = t.Elapsed(l.LastByteTick);
    if (quiet >= (promptLast ? kListingPromptQuietMs : kListingLineQuietMs)) return End(t, ListingEnd::Done);
    return ListingEnd::Running;
}

}  // namespace

std::string ListCommandProblem(const std::string& command) {
    if (command.empty()) return "the list command is empty";
    if (command.size() > kMaxListCommandBytes)
        return "the list command is longer than " + std::to_string(kMaxListCommandBytes) + " characters";
    for (char c : command) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return "the list command holds a control character";
    }
    return {};
}

bool StartListing(ListingState& listing, const std::string& command, uint32_t now) {
    if (listing.Phase != ListingPhase::Idle || !ListCommandProblem(command).empty()) return false;
    Clear(listing, false);
    listing.Phase = ListingPhase::Waiting;
    listing.Command = command;
    listing.QuietFrom = now;
    return true;
}

void ListingReceived(ListingState& l, const uint8_t* bytes, size_t n, uint32_t tick) {
    if (l.Phase != ListingPhase::Capturing || n == 0 || l.TooLarge) return;
    if (l.Received.size() + n > kMaxListingBytes) {
        l.TooLarge = true;
        std::string().swap(l.Received);
        return;
    }
    l.Received.append(reinterpret_cast<const char*>(bytes), n);
    l.LineEnds += static_cast<uint32_t>(std::count(bytes, bytes + n, uint8_t{'\n'}));
    l.LastByteTick = tick;
}

ListingEnd ListingTick(Terminal& t) {
    switch (t.listing.Phase) {
        case ListingPhase::Idle: return ListingEnd::Running;
        case ListingPhase::Waiting:
        case ListingPhase::Capturing:
            // A port being verified (a device came or went) is still open.
            if (t.link.CommState.load() == kOffline) return End(t, ListingEnd::PortClosed);
            break;
    }
    return t.listing.Phase == ListingPhase::Waiting ? Wait(t) : Capture(t);
}

void CancelListing(ListingState& listing) {
    if (listing.Phase != ListingPhase::Idle) Clear(listing, false);
}

bool ListingRuns(const Terminal& t) { return t.listing.Phase != ListingPhase::Idle; }

std::string ListingEndText(ListingEnd end, const std::string& command) {
    switch (end) {
        case ListingEnd::Running:
        case ListingEnd::Done: return {};
        case ListingEnd::NoAnswer: return "the board did not answer " + command;
        case ListingEnd::NotQuiet: return "the board did not go quiet for " + command;
        case ListingEnd::PortClosed: return "the port closed before the listing ended";
        case ListingEnd::TooLarge:
            return "the listing is larger than " + std::to_string(kMaxListingBytes >> 20) + " MB";
        case ListingEnd::Cancelled: return "the listing was cancelled";
    }
    return {};
}

}  // namespace vex

/*
 * Runs one save of the board's listing from request to file. Start checks the command, opens the
 * file, then starts the capture and puts tap_ on the port; Tick must then be called repeatedly
 * until its outcome says over. Finish is the common way out for success, failure and Cancel, and
 * clears busy_ so that another save can start.
 */
#include "texttools/listing_save.h"

#include <utility>

#include "model/terminal.h"

namespace vex {

ListingSave::ListingSave(Terminal& t) : t_(t), tap_(t.listing) {}

namespace {

std::string FileFaultText(ListingFileFault fault, const ListingFile& file, const std::string& path) {
    switch (fault) {
        case ListingFileFault::None: return {};
        case ListingFileFault::Exists: return path + " exists and is kept; the listing is not saved";
        case ListingFileFault::IsAFolder: return path + " is a folder; the listing is not saved";
        case ListingFileFault::CannotWrite: return file.Why() + "; the listing is not saved";
    }
    return {};
}

}  // namespace

ListingOutcome ListingSave::Start(const ListingRequest& request) {
    ListingOutcome out;
    // Returns without Finish, which would discard the running save's temporary file and take its
    // tap off.
    if (busy_ || ListingRuns(t_)) {
        out.over = true;
        out.message = "a listing is being saved already";
        return out;
    }
    request_ = request;
    if (std::string problem = ListCommandProblem(request.command); !problem.empty()) {
        out.message = std::move(problem);
        return Finish(out);
    }
    out.fault = file_.Open(request.path, request.overwrite);
    if (out.fault != ListingFileFault::None) {
        out.message = FileFaultText(out.fault, file_, request.path);
        return Finish(out);
    }
    // The result needs no check: the capture is idle and the command has passed
    // ListCommandProblem, the two things StartListing tests.
    StartListing(t_.listing, request.command, t_.Now());
    t_.tap.Add(&tap_);
    busy_ = true;
    return out;
}

ListingOutcome ListingSave::Tick() {
    ListingOutcome out;
    if (!busy_) return out;
    const ListingEnd end = ListingTick(t_);
    if (end == ListingEnd::Running) {
        // ListingTick also answers Running for an idle capture, so ListingRuns tells a cancelled
        // one from one still going.
        if (ListingRuns(t_)) return out;
        out.message = ListingEndText(ListingEnd::Cancelled, request_.command);  // ended from outside
        return Finish(out);
    }
    if (end != ListingEnd::Done) {
        out.message = "the listing is not saved: " + ListingEndText(end, request_.command);
        return Finish(out);
    }
    std::string received;
    // A Done capture leaves its bytes in the terminal's state; the swap takes them without a copy
    // and leaves that string empty.
    received.swap(t_.listing.Received);
    const ListingText listing = CleanListing(received, request_.command, request_.lineEnd, t_.listing.PromptLine);
    out.fault = file_.Commit(listing.text);
    if (out.fault != ListingFileFault::None) {
        out.message = FileFaultText(out.fault, file_, request_.path);
        return Finish(out);
    }
    out.saved = true;
    out.lines = listing.lines;
    out.message = "saved " + std::to_string(listing.lines) + (listing.lines == 1 ? " line" : " lines") +
                  " of the listing to " + request_.path;
    return Finish(out);
}

// The port's tap was given the address of tap_, so it must come off before this object goes.
ListingSave::~ListingSave() { Cancel(); }

void ListingSave::Cancel() {
    if (!busy_) return;
    CancelListing(t_.listing);
    Finish({});
}

ListingOutcome ListingSave::Finish(ListingOutcome out) {
    // After a successful Commit this removes nothing; on the other ways out it deletes the
    // temporary file.
    file_.Discard();
    t_.tap.Remove(&tap_);
    busy_ = false;
    out.over = true;
    return out;
}

}  // namespace vex

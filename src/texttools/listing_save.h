// "save listing…" and --save-listing: the file made ready first (a folder
// that cannot be written, or a file that may not be replaced, is said before
// the board is asked), then the capture, then the cleaned listing written
// through the temporary file and renamed. The window owns one and ticks it
// with Timer1; the port stays open whatever happens. GUI thread.
#pragma once

#include <string>

#include "texttools/listing_capture.h"
#include "texttools/listing_file.h"
#include "texttools/listing_text.h"

namespace vex {

class Terminal;

struct ListingRequest {
    std::string path;     // the file to save to
    std::string command;  // the board's list command, LIST by default
    ListingLineEnd lineEnd = ListingLineEnd::Lf;
    bool overwrite = false;  // an existing file may be replaced
};

struct ListingOutcome {
    bool over = false;  // the save has ended (or never started)
    bool saved = false;
    ListingFileFault fault = ListingFileFault::None;  // the file's part in a failure
    uint32_t lines = 0;
    std::string message;  // one line: what was saved, or why nothing was
};

class ListingSave {
public:
    explicit ListingSave(Terminal& t);
    ~ListingSave();
    ListingSave(const ListingSave&) = delete;
    ListingSave& operator=(const ListingSave&) = delete;

    // The file made ready and the capture started. An outcome that is over
    // already says why nothing started (nothing was sent to the board).
    ListingOutcome Start(const ListingRequest& request);
    // Drives the capture; once it ends, writes the file. Over once done.
    ListingOutcome Tick();
    bool Busy() const { return busy_; }
    // Alt+Z, the menu's cancel: nothing saved, the file untouched.
    void Cancel();

private:
    ListingOutcome Finish(ListingOutcome out);

    Terminal& t_;
    ListingRequest request_;
    ListingFile file_;
    ListingTap tap_;
    bool busy_ = false;
};

}  // namespace vex

// "from text file" without holding the window: the file is opened at once
// (never waiting, refused with a reason when it is no text file), a small
// one is pasted at once, and a large one is read a slice at a time between
// the window's other events, then pasted. While it is read, the log never
// empties it. GUI thread.
#pragma once

#include <memory>
#include <string>

#include "model/log_state.h"
#include "model/paste_state.h"
#include "seams/seams.h"
#include "texttools/paste_text.h"

namespace vex {

// How much of a file one slice reads: a few milliseconds of work.
constexpr size_t kPasteLoadSliceBytes = 4u << 20;

class PasteFileLoad {
public:
    // The log's switch and its sink tell which file the log writes.
    PasteFileLoad(PasteState& paste, const PasteOptions& options, const LogState& log, const Seams& io)
        : paste_(paste), options_(options), log_(log), io_(io) {}
    ~PasteFileLoad() { Cancel(); }
    PasteFileLoad(const PasteFileLoad&) = delete;
    PasteFileLoad& operator=(const PasteFileLoad&) = delete;

    // Opens the file and reads its first slice. False, and why in words that
    // follow the file's name, when it gives no paste; true when the paste
    // started or the file is being read (Busy).
    bool Start(const std::string& path, std::string* why, size_t sliceBytes = kPasteLoadSliceBytes);
    // Reads one more slice and, at the end, starts the paste. True once the
    // load is over; why is then empty when the paste started (or the load
    // was cancelled: CancelPaste, or another paste started, ends it).
    bool Step(std::string* why, size_t sliceBytes = kPasteLoadSliceBytes);
    bool Busy() const { return reader_ != nullptr; }
    // The file of the last Start.
    const std::string& Path() const { return path_; }
    // Stops reading; nothing is pasted.
    void Cancel();

private:
    // After the last slice: the paste, or why there is none.
    bool Finish(std::string* why);

    PasteState& paste_;
    const PasteOptions& options_;
    const LogState& log_;
    const Seams& io_;
    std::unique_ptr<TextFileReader> reader_;
    std::string path_;
};

}  // namespace vex

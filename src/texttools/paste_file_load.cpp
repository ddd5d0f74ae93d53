#include "texttools/paste_file_load.h"

#include "texttools/paste_engine.h"

namespace vex {

bool PasteFileLoad::Start(const std::string& path, std::string* why, size_t sliceBytes) {
    Cancel();
    path_ = path;
    std::string reason;
    reader_ = std::make_unique<TextFileReader>();
    // The file being logged to is not read back into the port.
    if (reader_->Open(path, log_.LogActive ? io_.log->Id() : FileId{}, true)) {
        // From here the log keeps its hands off the file.
        paste_.PasteSource = reader_->Id();
        paste_.PasteLoading = true;
        if (!Step(&reason, sliceBytes)) return true;
    } else {
        Finish(&reason);
    }
    if (why) *why = reason;
    return reason.empty();
}

bool PasteFileLoad::Step(std::string* why, size_t sliceBytes) {
    if (!reader_) return true;
    // Cancelled, or replaced by another paste, while it was read.
    if (!paste_.PasteLoading) {
        reader_.reset();
        return true;
    }
    if (!reader_->Step(sliceBytes)) return false;
    Finish(why);
    return true;
}

bool PasteFileLoad::Finish(std::string* why) {
    TextFileLoad load = reader_->Take();
    reader_.reset();
    paste_.PasteLoading = false;
    // Normalised slice by slice as it was read.
    const bool started = load.text && StartNormalisedPaste(paste_, options_, std::move(*load.text), load.tabs);
    if (started) {
        paste_.PasteSource = load.id;
    } else if (why) {
        *why = load.text ? "has nothing to paste (only blanks and control characters)" : TextFileFaultText(load);
    }
    return started;
}

void PasteFileLoad::Cancel() {
    if (!reader_) return;
    reader_.reset();
    paste_.PasteLoading = false;
}

}  // namespace vex

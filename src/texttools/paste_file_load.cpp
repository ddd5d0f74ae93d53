#include "texttools/paste_file_load.h"

#include "model/terminal.h"
#include "texttools/paste_engine.h"

namespace vex {

bool PasteFileLoad::Start(const std::string& path, std::string* why, size_t sliceBytes) {
    Cancel();
    path_ = path;
    std::string reason;
    reader_ = std::make_unique<TextFileReader>();
    // The file being logged to is not read back into the port.
    if (reader_->Open(path, t_.log.LogActive ? t_.io.log->Id() : FileId{}, true)) {
        // From here the log keeps its hands off the file.
        t_.paste.PasteSource = reader_->Id();
        t_.paste.PasteLoading = true;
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
    if (!t_.paste.PasteLoading) {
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
    t_.paste.PasteLoading = false;
    // Normalised slice by slice as it was read.
    const bool started = load.text && StartNormalisedPaste(t_.paste, t_.pasteOptions, std::move(*load.text), load.tabs);
    if (started) {
        t_.paste.PasteSource = load.id;
    } else if (why) {
        *why = load.text ? "has nothing to paste (only blanks and control characters)" : TextFileFaultText(load);
    }
    return started;
}

void PasteFileLoad::Cancel() {
    if (!reader_) return;
    reader_.reset();
    t_.paste.PasteLoading = false;
}

}  // namespace vex

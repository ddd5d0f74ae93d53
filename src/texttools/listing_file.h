// The file a listing is saved to, written so that it is never half there:
// a temporary file in the same folder is made when the save starts (so a
// folder that cannot be written is known before the board is asked), and
// only when the whole listing is in it is it renamed over the name. Until
// then the named file, if any, is untouched. Without overwrite an existing
// file is kept, also one that appears while the board is listing. GUI thread.
#pragma once

#include <string>

namespace vex {

enum class ListingFileFault {
    None,
    Exists,       // the file is there and overwriting was not allowed
    IsAFolder,    // the name is a folder
    CannotWrite,  // no temporary file in the folder, or a write, sync or rename failed; why says
};

class ListingFile {
public:
    ListingFile() = default;
    ~ListingFile() { Discard(); }
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;

    // Makes the temporary file beside path. A link is followed to the file
    // it names, which is the one replaced.
    ListingFileFault Open(const std::string& path, bool overwrite);
    // The whole text into the temporary file, to the disk, renamed to the
    // name; the temporary file is gone afterwards either way.
    ListingFileFault Commit(const std::string& text);
    // The temporary file removed; the name untouched.
    void Discard();
    // What failed, for CannotWrite: "cannot write into /a/folder: Permission denied".
    const std::string& Why() const { return why_; }

private:
    ListingFileFault Fail(ListingFileFault fault, const std::string& what, int error);

    std::string target_;  // the file to write, links followed
    std::string temp_;
    int fd_ = -1;
    bool overwrite_ = false;
    std::string why_;
};

}  // namespace vex

// A file as the system knows it, whatever name reaches it: its device and
// inode. How the output log tells that it was given the file being pasted
// (and a paste that it was given the log). Zero: no file.
#pragma once

#include <cstdint>

namespace vex {

struct FileId {
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool Known() const { return dev != 0 || ino != 0; }
    bool operator==(const FileId&) const = default;
};

}  // namespace vex

// Where received files land. The helper writes into a fresh staging folder
// inside the chosen one; afterwards only plain files at its top level move
// into the chosen folder, under cleaned names, never over an existing file
// unless the user said so, and the staging folder goes with whatever else
// was in it (a subfolder, a link, a name that was refused).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

// A name from the far end as a file name in the folder: control characters
// become '_'; empty when refused (a '/', ".", "..", nothing left).
std::string CleanReceivedName(std::string_view name);

// A new staging folder inside folder, or empty with why (the folder is
// missing, not a folder, or cannot be written).
std::string MakeStagingFolder(const std::string& folder, std::string* why);

struct PlacedFile {
    std::string name;  // as it now stands in the folder
    uint64_t bytes = 0;
};
struct Placement {
    std::vector<PlacedFile> placed;
    // One line each: what was refused or renamed, and why.
    std::vector<std::string> notes;
};

// Moves what the helper left in staging into folder and removes staging.
// asName: the one file an XMODEM receive writes, under the name the user
// chose (the helper wrote it as asName in staging); empty for batches.
Placement PlaceReceivedFiles(const std::string& staging, const std::string& folder, bool overwrite,
                             const std::string& asName = {});

}  // namespace vex

/*
 * Receives files in two steps: MakeStagingFolder makes a private folder inside the destination,
 * and PlaceReceivedFiles, called once the writer has finished, renames the plain files out of it
 * and deletes the rest. Because staging lies inside the destination, a move is a rename and no
 * data is copied. Refusals, renames and failed moves are told in the notes and do not stop the
 * remaining files.
 */
#include "session/transfer/received_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vex {

namespace {

// The suffixes run from ".1" to ".99"; if all are taken, the file is noted as not placed.
constexpr int kMaxRenames = 99;

// Moves staging/from to folder/to; without overwrite, never over a file
// that is there (the kernel checks and moves in one step).
bool MoveNoReplace(int stagingFd, const std::string& from, int folderFd, const std::string& to, bool overwrite) {
    // On false, errno still holds the reason, which the caller reads: EEXIST means the target name
    // is taken.
    return renameat2(stagingFd, from.c_str(), folderFd, to.c_str(), overwrite ? 0 : RENAME_NOREPLACE) == 0;
}

}  // namespace

std::string CleanReceivedName(std::string_view name) {
    // A name with a '/' is refused whole, not cut down to its last part.
    if (name.find('/') != std::string_view::npos) return {};
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // "a", newline, "b" becomes "a_b".
        out += (u < 0x20 || u == 0x7F) ? '_' : c;
    }
    if (out.empty() || out == "." || out == "..") return {};
    return out;
}

std::string MakeStagingFolder(const std::string& folder, std::string* why) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        if (why) *why = "cannot write to " + folder + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why) *why = "cannot write to " + folder + ": not a folder";
        return {};
    }
    // mkdtemp writes the unique name over the six X's in place, so path must be a writable copy.
    // The folder it makes is open to its owner only.
    std::string path = folder + "/.vexlume-receive-XXXXXX";
    if (!mkdtemp(path.data())) {
        if (why) *why = "cannot write to " + folder + ": " + std::strerror(errno);
        return {};
    }
    return path;
}

Placement PlaceReceivedFiles(const std::string& staging, const std::string& folder, bool overwrite,
                             const std::string& asName) {
    namespace fs = std::filesystem;
    Placement result;
    // O_NOFOLLOW refuses a staging path that is itself a link; the chosen folder may be one.
    const int stagingFd = open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    std::error_code ec;
    if (stagingFd >= 0 && folderFd >= 0) {
        for (const fs::directory_entry& e : fs::directory_iterator(staging, ec)) names.push_back(e.path().filename());
    }
    // All names are gathered before the first move, so the iterator never walks a folder that is
    // changing. Sorting fixes who gets a suffix when, without overwrite, two names clean to the
    // same one.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st {};
        // A link is judged as itself, not by what it points at, so it is refused here.
        if (fstatat(stagingFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            result.notes.push_back("refused '" + CleanReceivedName(name) + "': not a plain file");
            continue;
        }
        std::string target = asName.empty() ? CleanReceivedName(name) : asName;
        if (target.empty()) {
            result.notes.push_back("refused a name that is no file name");
            continue;
        }
        // Only EEXIST leads to the numbered names; another error goes straight to the note.
        bool moved = MoveNoReplace(stagingFd, name, folderFd, target, overwrite);
        // An existing file is kept; the new one gets the first free ".N".
        for (int n = 1; !moved && errno == EEXIST && n <= kMaxRenames; ++n) {
            const std::string renamed = target + "." + std::to_string(n);
            // Passing false keeps a numbered name from replacing anything: with "a.txt" and
            // "a.txt.1" there, the new file becomes "a.txt.2".
            if (MoveNoReplace(stagingFd, name, folderFd, renamed, false)) {
                result.notes.push_back("kept the existing " + target + "; the new one is " + renamed);
                target = renamed;
                moved = true;
            }
        }
        if (moved)
            result.placed.push_back({target, static_cast<uint64_t>(st.st_size)});
        else
            result.notes.push_back("could not place " + target + ": " + std::strerror(errno));
    }
    if (stagingFd >= 0) close(stagingFd);
    if (folderFd >= 0) close(folderFd);
    // remove_all takes links away, never what they point at.
    fs::remove_all(staging, ec);
    return result;
}

}  // namespace vex

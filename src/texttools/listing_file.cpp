/*
 * Writes a listing to a temporary file and renames it over the target once it is complete. Open
 * settles the target and creates the temporary file, Commit fills, syncs and renames it, and
 * Discard drops whatever is left. fd_ and temp_ record what is still owned: -1 and an empty name
 * mean there is nothing to close or remove, so Discard can be called at any point and more than
 * once.
 */
#include "texttools/listing_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vex {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// rename that refuses to replace; where the file system cannot say so in
// one step, a hard link does the same.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // link fails with EEXIST when the name is taken, so Commit sees the same error on either path.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

// The umask can only be read by setting it, so the old value is put back at once. With 022 a new
// file gets 0666 & ~022 = 0644.
mode_t CurrentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

}  // namespace

// The error comes in as an argument because Discard, run before this in Commit, may change errno.
ListingFileFault ListingFile::Fail(ListingFileFault fault, const std::string& what, int error) {
    why_ = what + ": " + std::strerror(error);
    return fault;
}

ListingFileFault ListingFile::Open(const std::string& path, bool overwrite) {
    Discard();
    why_.clear();
    overwrite_ = overwrite;
    target_ = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The user's link names the file; the link stays.
        char real[PATH_MAX];
        if (::realpath(path.c_str(), real)) target_ = real;
    }
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return ListingFileFault::IsAFolder;
        if (!overwrite) return ListingFileFault::Exists;
    }
    const std::string folder = FolderOf(target_);
    const size_t slash = target_.rfind('/');
    // In the target's own folder, since rename cannot cross file systems: /a/b.txt gives
    // /a/.b.txt.XXXXXX, whose X's mkostemp replaces in place.
    temp_ = folder + "/." + target_.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        // No file was made, so Discard must find no name to remove.
        temp_.clear();
        return Fail(ListingFileFault::CannotWrite, "cannot write into " + folder, errno);
    }
    return ListingFileFault::None;
}

ListingFileFault ListingFile::Commit(const std::string& text) {
    if (fd_ < 0) return Fail(ListingFileFault::CannotWrite, "cannot write " + target_, EBADF);
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A short write just moves p on for the next round; a write of 0 bytes is reported as EIO,
        // as it sets no errno.
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            Discard();
            return Fail(ListingFileFault::CannotWrite, "cannot write " + target_, e);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // A replaced file keeps its permissions; a new one gets the usual ones
    // rather than the temporary file's private 0600.
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    // Synced before the rename, so the name does not point at data that has not reached the disk.
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        const int e = errno;
        Discard();
        return Fail(ListingFileFault::CannotWrite, "cannot write " + target_, e);
    }
    const int closed = ::close(fd_);
    // Cleared even when close failed, or Discard would close the same number again.
    fd_ = -1;
    if (closed != 0) {
        const int e = errno;
        Discard();
        return Fail(ListingFileFault::CannotWrite, "cannot write " + target_, e);
    }
    const int renamed = overwrite_ ? ::rename(temp_.c_str(), target_.c_str()) : RenameNoReplace(temp_, target_);
    if (renamed != 0) {
        const int e = errno;
        Discard();
        if (e == EEXIST) return ListingFileFault::Exists;  // it appeared while the board listed
        return Fail(ListingFileFault::CannotWrite, "cannot write " + target_, e);
    }
    // The temporary name no longer exists after the rename, so a later Discard has nothing to
    // unlink.
    temp_.clear();
    return ListingFileFault::None;
}

void ListingFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace vex

/*
 * Pulls a capture through a reader in chunks and feeds each to the Replayer, until the reader
 * reports the end or an error.
 */
#include "app/replay/replay_input.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace vex {

FeedEnd FeedAll(Replayer& replayer, const ChunkReader& read) {
    std::vector<uint8_t> chunk(kReplayChunkBytes);
    FeedEnd end;
    for (;;) {
        long got = read(chunk.data(), chunk.size());
        if (got < 0) {
            // An error of 0 means a normal end, so a failure that left errno at 0 is reported as
            // EIO.
            end.error = errno ? errno : EIO;
            return end;
        }
        if (got == 0) return end;
        replayer.Feed(chunk.data(), static_cast<size_t>(got));
        end.bytes += static_cast<uint64_t>(got);
    }
}

FeedEnd FeedFromFd(Replayer& replayer, int fd) {
    return FeedAll(replayer, [fd](uint8_t* buf, size_t n) -> long {
        for (;;) {
            ssize_t got = ::read(fd, buf, n);
            // Only EINTR loops; the end of input and other errors go back to FeedAll.
            if (got >= 0 || errno != EINTR) return static_cast<long>(got);
        }
    });
}

}  // namespace vex

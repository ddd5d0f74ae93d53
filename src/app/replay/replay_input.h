// Reading a capture for the replay: a piece at a time from a file or standard
// input, each piece fed on at once, so memory stays the same however long the
// input is (a device such as /dev/zero never ends). Called by vexlume-replay
// and the tests, on the replay's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/replay/replay.h"

namespace vex {

// About what the receive ring holds: one read fills it.
constexpr size_t kReplayChunkBytes = 64 * 1024;

// Reads up to n bytes into buf as read(2) does: the count, 0 at the end of
// the input, or -1 with errno set.
using ChunkReader = std::function<long(uint8_t* buf, size_t n)>;

struct FeedEnd {
    uint64_t bytes = 0;  // fed before the end, or before the failed read
    int error = 0;       // errno of the failed read; 0 at the end of the input
};

FeedEnd FeedAll(Replayer& replayer, const ChunkReader& read);

// From an open file descriptor; a read interrupted by a signal is retried.
FeedEnd FeedFromFd(Replayer& replayer, int fd);

}  // namespace vex

/*
 * Runs one file transfer at a time between the serial port and either an lrzsz helper process or,
 * for a raw send, the file itself. Start checks the request and opens the source; each Pump then
 * moves what the pipes and the write queue can take and returns. For a helper, the port's incoming
 * bytes arrive through Room and Put, because the link's RxDivert points here. Finish records the
 * result and enters a tail phase that swallows the protocol's late bytes, and EndTail gives the
 * line back. RxDivert and TransferHold in the link are the state shared with the rest of the
 * terminal, and Release clears both.
 */
#include "session/transfer/file_transfer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "model/terminal.h"
#include "serial/serial_port.h"
#include "session/transfer/received_files.h"

namespace vex {

namespace {

// The standard cancel: ten CANs (five in a row abort every one of the three
// protocols, even inside a ZMODEM escape), then ten backspaces to rub out
// whatever a far end's line editor took of them.
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kBs = 0x08;
constexpr int kCancelBytes = 10;

constexpr uint32_t kPieceBytes = ShortString::kLimit;

bool Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Seconds(uint32_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", ms / 1000.0);
    return buf;
}

// Hands n bytes to the port in short-string pieces; the caller has made
// sure the write queue has room for them.
void WritePieces(Terminal& t, const uint8_t* bytes, size_t n) {
    for (size_t at = 0; at < n; at += kPieceBytes) {
        ShortString s;
        s.len = static_cast<uint8_t>(std::min<size_t>(kPieceBytes, n - at));
        std::memcpy(s.data, bytes + at, s.len);
        if (!WritePort(t, s)) return;
    }
}

// Room in the write queue, in whole pieces.
uint32_t PortRoom(const Terminal& t) {
    // Room for two and a half pieces counts as two, and less than one piece gives 0, on which the
    // callers return and try again at a later Pump.
    const uint32_t free = kTxQueueSize - TxWaiting(t);
    return free - free % kPieceBytes;
}

}  // namespace

std::string GroupedCount(uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right so that earlier insertions do not shift later ones: 1234567 becomes
    // 1234,567 at position 4, then 1,234,567 at position 1. Three digits or fewer stay as they
    // are.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

FileTransfer::FileTransfer(Terminal& t) : t_(t) {}

FileTransfer::~FileTransfer() {
    // The helper is stopped before its staging folder is removed, and Release keeps the link from
    // holding a pointer to a destroyed object.
    helper_.Stop();
    if (rawFd_ >= 0) close(rawFd_);
    if (!staging_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(staging_, ec);
    }
    Release();
}

bool FileTransfer::Start(const TransferRequest& request, std::string* why) {
    if (Active()) return Refuse(why, "a transfer is already running");
    if (t_.link.CommState.load() != kOnline) return Refuse(why, "not connected");
    const bool send = request.direction == TransferDirection::Send;
    const char* name = ProtocolName(request.protocol);
    if (request.paths.empty()) return Refuse(why, send ? "no file to send" : "no folder to receive into");
    if (request.protocol == TransferProtocol::Raw && !send) return Refuse(why, "raw is for sending only");
    // A receive takes a single path with every protocol: the target folder for a batch protocol,
    // the target file for the other kind.
    if (request.paths.size() > 1 && (!send || !TakesBatch(request.protocol)))
        return Refuse(why, std::string(name) + (send ? " sends one file at a time" : " receives into one place"));
    if (request.protocol != TransferProtocol::Raw && !LrzszInstalled())
        return Refuse(why, std::string(name) + " " + kLrzszMissingText);

    TransferRequest checked = request;
    sizes_.clear();
    if (send) {
        for (std::string& path : checked.paths) {
            path = std::filesystem::absolute(path).lexically_normal().string();
            // This open only tests that the file can be read. O_NONBLOCK keeps a named pipe
            // without a writer from blocking the GUI thread here; the fstat below then refuses it.
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat st {};
            if (fd < 0) return Refuse(why, "cannot read " + path + ": " + std::strerror(errno));
            const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            close(fd);
            if (!plain) return Refuse(why, "cannot send " + path + ": not a plain file");
            // The sizes are those at the start; SentBytes and Progress rely on them for helper
            // sends.
            sizes_.push_back(static_cast<uint64_t>(st.st_size));
        }
    }
    request_ = checked;
    cancelled_ = killed_ = succeeded_ = farCancelled_ = silent_ = false;
    cansInARow_ = 0;
    result_.clear();
    progress_ = LrzszProgress();
    toHelper_.Clear();
    rawRead_ = wireIn_ = wireOut_ = 0;
    const bool started = request.protocol == TransferProtocol::Raw ? StartRaw(why) : StartHelper(why);
    if (!started) return false;
    // The three clocks start together, so the silence limit also covers a far end that never
    // answers. The hold and the divert are set only after the source has opened, so a failed start
    // leaves the link as it was.
    startTick_ = lastInTick_ = lastMoveTick_ = t_.Now();
    phase_ = Phase::Running;
    t_.link.TransferHold = true;
    if (request.protocol != TransferProtocol::Raw) t_.link.RxDivert = this;
    t_.io.trace->AddPlainLine(std::string(name) + (send ? " send" : " receive") + " started");
    return true;
}

// A receive works in a staging folder, and its files are placed in folder_ only after the helper
// has ended well. Ignoring SIGPIPE applies to the whole process: a write to a closed pipe then
// fails with an error, which Put and FlushToHelper answer by closing the helper's input.
bool FileTransfer::StartHelper(std::string* why) {
    // A helper that ends while we write to it must not end us.
    signal(SIGPIPE, SIG_IGN);
    const bool send = request_.direction == TransferDirection::Send;
    std::vector<std::string> files = request_.paths;
    staging_.clear();
    xmodemName_.clear();
    if (!send) {
        const std::string target = std::filesystem::absolute(request_.paths[0]).lexically_normal().string();
        const bool xmodem = !TakesBatch(request_.protocol);
        // For a single-file receive into /tmp/in/log.bin, folder_ is /tmp/in and the name comes
        // from log.bin. For a batch protocol the path itself is the folder, and no names are
        // passed to the helper.
        folder_ = xmodem ? std::filesystem::path(target).parent_path().string() : target;
        if (xmodem) {
            xmodemName_ = CleanReceivedName(BaseName(target));
            if (xmodemName_.empty()) return Refuse(why, "cannot receive into " + target + ": not a file name");
            files = {xmodemName_};
        } else {
            files.clear();
        }
        staging_ = MakeStagingFolder(folder_, why);
        if (staging_.empty()) return false;
    }
    // Finish never runs for a helper that did not start, so the staging folder has to be removed
    // here.
    if (!helper_.Start(HelperArgv(request_.protocol, request_.direction, files), staging_, why)) {
        if (!staging_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(staging_, ec);
            staging_.clear();
        }
        return false;
    }
    return true;
}

// This descriptor stays open for RawToPort to read; the one Start used was closed after its
// checks.
bool FileTransfer::StartRaw(std::string* why) {
    rawFd_ = open(request_.paths[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (rawFd_ < 0) return Refuse(why, "cannot read " + request_.paths[0] + ": " + std::strerror(errno));
    return true;
}

// How much Put can take now. While the helper reads, this is the free space in toHelper_, and a
// caller must not hand over more; otherwise Put discards the bytes, so a fixed large figure keeps
// the input flowing.
uint32_t FileTransfer::Room() {
    if (phase_ == Phase::Running && !cancelled_ && helper_.InFd() >= 0) return toHelper_.kCapacity - toHelper_.Size();
    return 65536;  // after the helper: swallowed
}

void FileTransfer::Put(const uint8_t* bytes, uint32_t n) {
    // Noted before the early return, because bytes swallowed during the tail must still extend the
    // quiet time that Pump waits for.
    lastInTick_ = t_.Now();
    if (phase_ != Phase::Running || cancelled_ || helper_.InFd() < 0) return;
    wireIn_ += n;
    lastMoveTick_ = lastInTick_;
    for (uint32_t i = 0; i < n; ++i) {
        // The run is counted across calls: three CANs at the end of one piece and two at the start
        // of the next make five. The flag only words the failure in CheckHelperEnd; a helper that
        // exits with 0 is not affected by it.
        cansInARow_ = bytes[i] == kCan ? cansInARow_ + 1 : 0;
        if (cansInARow_ >= 5) farCancelled_ = true;
    }
    // Writing straight to the pipe is allowed only when nothing is buffered, or the bytes would
    // overtake older ones. If the pipe takes 60 of 100 bytes, the last 40 are pushed below; if it
    // is full, all 100 are.
    if (toHelper_.Empty()) {
        const ssize_t w = write(helper_.InFd(), bytes, n);
        if (w > 0) {
            bytes += w;
            n -= static_cast<uint32_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            helper_.CloseIn();
            return;
        }
    }
    toHelper_.Push(bytes, n);
}

// Sends on what Put had to buffer, oldest first. A full pipe leaves the rest for the next Pump; on
// other failures the buffer is dropped and the input closed, after which Room and Put swallow what
// comes.
void FileTransfer::FlushToHelper() {
    while (!toHelper_.Empty() && helper_.InFd() >= 0) {
        uint32_t n = 0;
        const uint8_t* front = toHelper_.Front(n);
        const ssize_t w = write(helper_.InFd(), front, n);
        if (w > 0) {
            toHelper_.Pop(static_cast<uint32_t>(w));
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            return;
        } else {
            toHelper_.Clear();
            helper_.CloseIn();
        }
    }
}

// Reads no more than the write queue can take, so the surplus stays in the pipe and a fast helper
// is slowed by it. After a cancel the output is still read, and dropped, so the helper does not
// block on a full pipe and the end of output that CheckHelperEnd needs is reached.
void FileTransfer::HelperToPort() {
    uint8_t buf[kTxQueueSize];
    while (helper_.OutFd() >= 0) {
        // After a cancel the helper's last words go nowhere.
        const uint32_t room = cancelled_ ? sizeof buf : PortRoom(t_);
        if (room == 0) return;
        const ssize_t got = read(helper_.OutFd(), buf, room);
        if (got > 0) {
            if (!cancelled_) {
                WritePieces(t_, buf, static_cast<size_t>(got));
                wireOut_ += static_cast<uint64_t>(got);
                lastMoveTick_ = t_.Now();
            }
        } else if (got == 0) {
            helper_.CloseOut();
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN) helper_.CloseOut();
            return;
        }
    }
}

// Empties the helper's error pipe into the progress parser. Left unread, the pipe could fill up
// and block the helper.
void FileTransfer::ReadProgress() {
    char buf[4096];
    while (helper_.ErrFd() >= 0) {
        const ssize_t got = read(helper_.ErrFd(), buf, sizeof buf);
        if (got > 0) {
            progress_.Feed(buf, static_cast<size_t>(got));
        } else if (got == 0) {
            helper_.CloseErr();
        } else if (errno != EINTR) {
            if (errno != EAGAIN) helper_.CloseErr();
            return;
        }
    }
}

// Fills the write queue from the file until the queue is full or the file ends. At the end rawFd_
// becomes -1, so later calls skip the loop and only wait for the queue to empty.
void FileTransfer::RawToPort() {
    uint8_t buf[kTxQueueSize];
    while (rawFd_ >= 0) {
        const uint32_t room = PortRoom(t_);
        if (room == 0) return;
        const ssize_t got = read(rawFd_, buf, room);
        if (got > 0) {
            WritePieces(t_, buf, static_cast<size_t>(got));
            rawRead_ += static_cast<uint64_t>(got);
            wireOut_ += static_cast<uint64_t>(got);
        } else if (got == 0) {
            close(rawFd_);
            rawFd_ = -1;
        } else if (errno != EINTR) {
            // The text is taken before close, which may change errno.
            const std::string why = std::strerror(errno);
            close(rawFd_);
            rawFd_ = -1;
            Finish(false, "cannot read " + request_.paths[0] + ": " + why);
            return;
        }
    }
    // Done once the driver has taken the last byte.
    if (TxWaiting(t_) == 0) Finish(true, SuccessText());
}

void FileTransfer::Pump() {
    if (!Active()) return;
    // Without a port there are no late bytes to wait for, so the tail is skipped whether the
    // transfer was running or already in it.
    if (t_.link.CommState.load() != kOnline) {
        if (phase_ == Phase::Running) {
            helper_.Stop();
            if (rawFd_ >= 0) close(rawFd_), rawFd_ = -1;
            Finish(false, "transfer ended: the port was lost");
        }
        EndTail();
        return;
    }
    if (phase_ == Phase::Tail) {
        // The tail ends once the line has been quiet long enough; the second limit, counted from
        // Finish, covers a board that keeps printing.
        if (t_.Elapsed(lastInTick_) >= kTransferQuietMs || t_.Elapsed(tailStart_) >= kTransferTailMaxMs) EndTail();
        return;
    }
    if (request_.protocol == TransferProtocol::Raw) return RawToPort();
    FlushToHelper();
    HelperToPort();
    ReadProgress();
    // Both directions renew lastMoveTick_: Put for bytes from the line, HelperToPort for bytes to
    // it. silent_ is set before Cancel so that the result names the silence and not a cancel by
    // the user.
    if (!cancelled_ && t_.Elapsed(lastMoveTick_) >= kTransferSilenceMs) {
        silent_ = true;
        Cancel();
    }
    // Cancel sent SIGTERM; a helper still there after kHelperKillMs gets SIGKILL, once.
    if (cancelled_ && !killed_ && t_.Elapsed(termTick_) >= kHelperKillMs) {
        helper_.Signal(SIGKILL);
        killed_ = true;
    }
    CheckHelperEnd();
}

void FileTransfer::CheckHelperEnd() {
    if (!helper_.CheckExit()) return;
    // What it wrote before it ended still goes to the port.
    HelperToPort();
    if (helper_.OutFd() >= 0) return;  // more than the write queue had room for
    ReadProgress();
    progress_.Finish();
    const int code = helper_.ExitCode();
    helper_.Stop();
    // Tested before cancelled_, since a silent transfer ends through Cancel and has both flags
    // set.
    if (silent_)
        return Finish(false,
                      "transfer failed: nothing came or went for " + std::to_string(kTransferSilenceMs / 1000) + " s");
    if (cancelled_) return Finish(false, "transfer cancelled");
    const HelperReport& r = progress_.Report();
    if (code != 0) {
        const std::string helper = HelperProgram(request_.protocol, request_.direction);
        std::string why = farCancelled_ ? "the far end cancelled" : r.message;
        if (farCancelled_ && !r.message.empty()) why += " (" + r.message + ")";
        // Used only when neither the far end nor the helper gave a reason. A status above 128 is
        // read as a signal: 143 gives "ended by signal 15".
        if (why.empty())
            why = helper + (code > 128 ? " ended by signal " + std::to_string(code - 128)
                                       : " gave up (exit status " + std::to_string(code) + ")");
        return Finish(false, "transfer failed: " + why);
    }
    // A helper can exit with 0 although the far end refused a file, so a skipped file counts as a
    // failure.
    if (!r.skipped.empty()) return Finish(false, "transfer failed: the far end skipped " + r.skipped);
    Finish(true, SuccessText());
}

// Does more than word the result: for a receive it places the staged files. It must therefore run
// once, and before Finish, which deletes a staging folder still named in staging_; clearing
// staging_ here prevents that.
std::string FileTransfer::SuccessText() {
    const std::string in = " in " + Seconds(t_.Elapsed(startTick_));
    if (request_.direction == TransferDirection::Send) {
        const uint64_t bytes = SentBytes();
        const size_t files = request_.paths.size();
        return "sent " + (files > 1 ? std::to_string(files) + " files, " : std::string()) + GroupedCount(bytes) +
               " bytes" + in;
    }
    Placement placed = PlaceReceivedFiles(staging_, folder_, request_.overwrite, xmodemName_);
    staging_.clear();
    std::string text;
    uint64_t bytes = 0;
    std::string names;
    for (const PlacedFile& f : placed.placed) {
        bytes += f.bytes;
        names += (names.empty() ? "" : ", ") + f.name;
    }
    if (placed.placed.empty()) {
        succeeded_ = false;
        text = "nothing was received";
    } else if (placed.placed.size() == 1) {
        text = "received " + names + ", " + GroupedCount(bytes) + " bytes" + in;
    } else {
        text = "received " + std::to_string(placed.placed.size()) + " files (" + names + "), " + GroupedCount(bytes) +
               " bytes" + in;
    }
    for (const std::string& note : placed.notes) text += "; " + note;
    return text;
}

// A raw send counts the bytes read from the file. A helper send adds up the file sizes, because
// the bytes on the line include the protocol's own.
uint64_t FileTransfer::SentBytes() const {
    if (request_.protocol == TransferProtocol::Raw) return rawRead_;
    uint64_t sum = 0;
    for (uint64_t s : sizes_) sum += s;
    return sum;
}

void FileTransfer::Finish(bool ok, std::string text) {
    // SuccessText returns only text, so its opening words are how Finish learns that nothing
    // arrived. If the wording changes in one place alone, an empty receive counts as a success.
    if (ok && text.rfind("nothing was received", 0) == 0) ok = false;
    succeeded_ = ok;
    result_ = std::move(text);
    endTick_ = t_.Now();
    // After a failed or cancelled receive this removes whatever had been collected; after a
    // placement staging_ is already empty.
    if (!staging_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(staging_, ec);
        staging_.clear();
    }
    const bool send = request_.direction == TransferDirection::Send;
    t_.io.trace->AddPlainLine(std::string(ProtocolName(request_.protocol)) + (send ? " send: " : " receive: ") +
                              result_);
    tailStart_ = t_.Now();
    phase_ = Phase::Tail;
    // A raw send diverts nothing, so it has no tail to swallow.
    if (request_.protocol == TransferProtocol::Raw) EndTail();
}

void FileTransfer::EndTail() {
    Release();
    phase_ = Phase::Done;
}

// Can be called again without harm, as the destructor does. The divert is cleared only when it is
// this object's own.
void FileTransfer::Release() {
    if (t_.link.RxDivert == this) t_.link.RxDivert = nullptr;
    t_.link.TransferHold = false;
}

// Ends a raw send at once, but only starts the end of a helper transfer: Finish comes from
// CheckHelperEnd when the helper has exited. With cancelled_ set and the queue emptied first, the
// cancel bytes go out ahead of any backlog and no helper output follows them.
void FileTransfer::Cancel() {
    if (phase_ != Phase::Running || cancelled_) return;
    cancelled_ = true;
    DiscardTxQueue(t_.link);
    if (request_.protocol == TransferProtocol::Raw) {
        if (rawFd_ >= 0) close(rawFd_), rawFd_ = -1;
        Finish(false, "transfer cancelled after " + GroupedCount(rawRead_) + " bytes");
        return;
    }
    toHelper_.Clear();
    ShortString cancel;
    for (int i = 0; i < kCancelBytes; ++i) cancel.Push(kCan);
    for (int i = 0; i < kCancelBytes; ++i) cancel.Push(kBs);
    WritePort(t_, cancel);
    helper_.Signal(SIGTERM);
    // Starts the wait after which Pump uses SIGKILL.
    termTick_ = t_.Now();
}

TransferProgress FileTransfer::Progress() const {
    TransferProgress p;
    // After the end the time stands still at endTick_.
    p.elapsedMs = (phase_ == Phase::Running ? t_.Now() : endTick_) - startTick_;
    if (request_.protocol == TransferProtocol::Raw) {
        p.file = BaseName(request_.paths.empty() ? std::string() : request_.paths[0]);
        const uint64_t waiting = TxWaiting(t_);
        // Bytes still queued do not count as done: 5000 read with 2000 waiting shows 3000. The
        // comparison keeps the unsigned difference from wrapping when more is waiting than was
        // read.
        p.done = rawRead_ > waiting ? rawRead_ - waiting : 0;
        p.total = sizes_.empty() ? 0 : sizes_[0];
    } else {
        const HelperReport& r = progress_.Report();
        p.file = r.file;
        p.done = r.done;
        p.total = r.total;
        p.bytesPerSecond = r.bytesPerSecond;
        const bool send = request_.direction == TransferDirection::Send;
        // Sends know their sizes; the helper's count of the file on the line.
        // Into a pipe lrzsz may print no counts at all: then the first file's
        // size, and the bytes that went on the line for it.
        const size_t index = r.files >= 1 ? static_cast<size_t>(r.files - 1) : 0;
        // The helper counts files from 1, so a count of 2 picks sizes_[1]; a count of 0 picks the
        // first. This total also caps the line's byte count below, which includes protocol
        // overhead.
        if (send && p.total == 0 && index < sizes_.size()) p.total = sizes_[index];
        if (p.file.empty() && send && !request_.paths.empty()) p.file = BaseName(request_.paths[0]);
        // A helper that prints no count (sb, rx into a pipe): the line's bytes.
        if (p.done == 0) p.done = send ? (p.total ? std::min(wireOut_, p.total) : wireOut_) : wireIn_;
    }
    // Without a rate from the helper, the average since the start is used: 50000 bytes in 2500 ms
    // gives 20000 a second, and with a total of 150000 that leaves 5 seconds. With an unknown
    // total, secondsLeft keeps its initial value.
    if (p.bytesPerSecond == 0 && p.elapsedMs > 0) p.bytesPerSecond = p.done * 1000 / p.elapsedMs;
    if (p.total > p.done && p.bytesPerSecond > 0)
        p.secondsLeft = static_cast<int64_t>((p.total - p.done) / p.bytesPerSecond);
    else if (p.total > 0 && p.done >= p.total)
        p.secondsLeft = 0;
    return p;
}

}  // namespace vex

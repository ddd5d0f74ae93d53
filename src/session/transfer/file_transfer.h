// `FileTransfer`: one XMODEM, YMODEM or ZMODEM transfer through an lrzsz
// helper, or a raw send of a file's bytes, over the open port. The port
// stays ours (lock, exclusive flag, line settings, reconnect): the helper
// talks through a pipe pair that this object pumps. While it runs it owns
// the receive divert: the port's bytes go to the helper, none to the ring,
// the screen, the trace or the log; keys, mouse reports and the paste are
// held. After the helper ends, the far end's last protocol bytes are still
// swallowed until the line has been quiet a moment, so they do not land on
// the screen. Headless; the window and the command line drive it by Pump.
// GUI thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_queue.h"
#include "model/receive_divert.h"
#include "platform/helper_process.h"
#include "session/transfer/lrzsz_progress.h"
#include "session/transfer/transfer_kind.h"

namespace vex {

class Terminal;

struct TransferRequest {
    TransferDirection direction = TransferDirection::Send;
    TransferProtocol protocol = TransferProtocol::Zmodem;
    // Send: the files, in order. Receive: one entry, the folder (YMODEM,
    // ZMODEM) or the file to write (XMODEM, which carries no name).
    std::vector<std::string> paths;
    bool overwrite = false;  // a received file may replace one of the same name
};

// What the progress window shows.
struct TransferProgress {
    std::string file;    // the file now on the line (its name only)
    uint64_t done = 0;   // its bytes so far
    uint64_t total = 0;  // its size, 0 when not known
    uint64_t bytesPerSecond = 0;
    int64_t secondsLeft = -1;  // -1 when not known
    uint32_t elapsedMs = 0;
};

// After the helper ends, received bytes are swallowed until the line has
// been quiet this long, at most kTransferTailMaxMs.
constexpr uint32_t kTransferQuietMs = 300;
constexpr uint32_t kTransferTailMaxMs = 3000;
// A helper that has not ended this long after its SIGTERM gets SIGKILL.
constexpr uint32_t kHelperKillMs = 1000;
// lrzsz's own time-outs do not run on pipes: a line on which nothing came
// or went for this long ends the transfer as a cancel does.
constexpr uint32_t kTransferSilenceMs = 60000;

class FileTransfer : public ReceiveDivert {
public:
    explicit FileTransfer(Terminal& t);
    ~FileTransfer() override;
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // Checks the request (online, lrzsz there, files readable, folder
    // writable) and starts; false with one clear message in why, the port
    // untouched. One transfer at a time.
    bool Start(const TransferRequest& request, std::string* why);
    // Moves bytes both ways, reads the helper's progress, ends the transfer
    // when the helper has ended or the port is lost. Call it whenever one of
    // the descriptors below or the port is ready, and on a timer tick.
    void Pump();
    // "CAN CAN…" to the far end, the helper ended by its pid; the port stays.
    void Cancel();

    bool Active() const { return phase_ != Phase::Idle && phase_ != Phase::Done; }
    bool Done() const { return phase_ == Phase::Done; }
    bool Succeeded() const { return succeeded_; }
    // "sent 12,345 bytes in 3.2 s", or what went wrong; set once Done.
    const std::string& ResultText() const { return result_; }
    const TransferRequest& Request() const { return request_; }
    TransferProgress Progress() const;

    // The helper's pipes to watch: output and error for reading, input for
    // writing while WantsHelperIn; -1 when none.
    int HelperOutFd() const { return helper_.OutFd(); }
    int HelperErrFd() const { return helper_.ErrFd(); }
    int HelperInFd() const { return helper_.InFd(); }
    bool WantsHelperIn() const { return !toHelper_.Empty() && helper_.InFd() >= 0; }
    pid_t HelperPid() const { return helper_.Pid(); }

    // ReceiveDivert: the port's bytes, to the helper (or, after it, away).
    uint32_t Room() override;
    void Put(const uint8_t* bytes, uint32_t n) override;

private:
    enum class Phase { Idle, Running, Tail, Done };
    bool StartHelper(std::string* why);
    bool StartRaw(std::string* why);
    void FlushToHelper();
    void HelperToPort();
    void ReadProgress();
    void RawToPort();
    void CheckHelperEnd();
    // The helper (or the raw file) is finished: the result, then the tail.
    void Finish(bool ok, std::string text);
    void EndTail();
    void Release();
    std::string SuccessText();
    uint64_t SentBytes() const;

    Terminal& t_;
    TransferRequest request_;
    Phase phase_ = Phase::Idle;
    HelperProcess helper_;
    LrzszProgress progress_;
    // Port bytes the helper's input pipe had no room for yet.
    ByteQueue<65536> toHelper_;
    std::string staging_;          // a receive's staging folder
    std::string folder_;           // where received files go
    std::string xmodemName_;       // an XMODEM receive's file name
    std::vector<uint64_t> sizes_;  // of the files sent
    int rawFd_ = -1;
    uint64_t rawRead_ = 0;
    uint64_t wireIn_ = 0;   // bytes from the port to the helper
    uint64_t wireOut_ = 0;  // bytes from the helper (or the file) to the port
    uint32_t startTick_ = 0;
    uint32_t endTick_ = 0;
    uint32_t tailStart_ = 0;
    uint32_t lastInTick_ = 0;  // when the port last gave bytes, for the tail's quiet
    bool cancelled_ = false;
    bool silent_ = false;        // cancelled by the silence bound, not the user
    uint32_t lastMoveTick_ = 0;  // when bytes last came or went
    // CANs in a row from the far end: five or more are its cancel.
    int cansInARow_ = 0;
    bool farCancelled_ = false;
    uint32_t termTick_ = 0;
    bool killed_ = false;
    bool succeeded_ = false;
    std::string result_;
};

// "12,345": a count as the result text writes it.
std::string GroupedCount(uint64_t n);

}  // namespace vex

// The demo board's behaviour on its line: greets when the terminal opens
// the line, edits the typed line, runs the commands HELP lists, and asks
// the terminal for reports. Bytes in through Receive, bytes out through
// Outbox; time only through the tick source. The pseudo-terminal runner
// (DemoBoard) calls it on the board's thread; tests call it directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/demo/line_editor.h"
#include "app/demo/reports.h"
#include "app/demo/slow_editor.h"
#include "seams/tick_source.h"

namespace vex::demo {

class BoardSession {
public:
    // How long the board waits for the terminal's answer to a request.
    static constexpr uint32_t kReplyTimeoutMs = 1000;
    // The flood keeps at least this much queued, never much more.
    static constexpr size_t kFloodLowWater = 2048;
    // What DRAW assumes when no size report comes back: 80 x 24 cells of 8 x 12.
    static constexpr int kDefaultWidth = 640, kDefaultHeight = 288;

    explicit BoardSession(TickSource& ticks) : ticks_(ticks), slow_(ticks) {}

    // The terminal opened the line: greeting and prompt.
    void Connect();
    // The line went away: whatever was running and queued is dropped.
    void Disconnect();
    bool Connected() const { return mode_ != Mode::Offline; }

    void Receive(std::string_view bytes);
    // The work that time drives: answers not coming, the slow editor, the
    // flood's next lines once the queue has drained.
    void Tick();
    // Milliseconds until Tick has work; -1 when only input or a drained
    // queue can give it some.
    int MsToNextWork();

    // Bytes for the terminal; the runner erases what the line took.
    std::string& Outbox() { return out_; }

    struct Command {
        const char* word;
        const char* alias;  // also accepted, not listed; may be null
        const char* summary;
        void (BoardSession::*run)(std::string_view argument);
    };
    static const std::vector<Command>& Commands();

private:
    enum class Mode { Offline, Prompt, AwaitSize, AwaitCursor, Flood, Slow };
    // What the size report is for.
    enum class SizeUse { Report, Picture };
    static constexpr int kCursorQueries = 3;

    void Ready();
    void Execute(const std::string& line);
    void OnPromptByte(uint8_t b);
    void OnSizeByte(uint8_t b);
    void OnCursorByte(uint8_t b);
    void FinishSize(bool answered);
    void FinishCursor();
    void RefillFlood();
    void EndFlood();
    bool TimedOut() const;

    void Help(std::string_view);
    void Draw(std::string_view);
    void Colours(std::string_view);
    void Boxes(std::string_view);
    void CursorReport(std::string_view);
    void SizeReport(std::string_view);
    void Flood(std::string_view count);
    void Slow(std::string_view);
    void Cls(std::string_view);

    TickSource& ticks_;
    Mode mode_ = Mode::Offline;
    std::string out_;
    LineEditor line_;

    uint32_t requestTick_ = 0;
    SizeUse sizeUse_ = SizeUse::Report;
    // The DRAW picture still on the layer, and the size it was drawn for
    // (0 x 0: none); the next command clears it, so nothing is left over
    // what that command shows.
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    std::string sizeReply_;
    CursorReportScanner cursorScanner_;
    int cursorAnswers_ = 0;
    int cursorRows_[kCursorQueries] = {};
    int cursorColumns_[kCursorQueries] = {};

    uint32_t floodLines_ = 0;
    uint32_t floodLimit_ = 0;  // 0: until a key

    SlowEditor slow_;
};

}  // namespace vex::demo

// Every variable the terminal logic shares, under its own name, with its
// width and initial value. One record per terminal, owned by whoever builds
// the Terminal (the main window, the replay tool, a test); no function-local
// statics hold terminal state, so two terminals can live side by side.
//
// All members belong to the GUI thread except CommState, CommHandle and
// CommErrorText, which the port-loss watcher thread also touches.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/byte_queue.h"
#include "base/file_id.h"
#include "base/short_string.h"

namespace vex {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 24;
constexpr uint32_t kRingSize = 65536;
constexpr uint32_t kRingMask = kRingSize - 1;
constexpr int kShortStringLimit = ShortString::kLimit;
// Bytes WritePort may hold for the driver: a paste piece with keys and
// replies behind it, many times over.
constexpr uint32_t kTxQueueSize = 8192;

// CommState values.
constexpr int32_t kOffline = 0;
constexpr int32_t kVerifying = 1;
constexpr int32_t kOnline = 2;

// CurStyle bits (a set of font styles in one byte).
constexpr uint8_t kStyleBold = 1;
constexpr uint8_t kStyleUnderline = 2;

struct Rgb {
    uint8_t r, g, b;
    constexpr uint32_t Argb() const { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// The pending error text: written by the serial link on the GUI thread and
// by the watcher thread; taken whole by the receive pump. The lock makes the
// copy-and-clear one step, so a text is neither torn nor lost in between.
class PendingText {
public:
    // detail: what the user can do about it, shown under the text; a new
    // text replaces both.
    void Set(std::string text, std::string detail = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = std::move(text);
        detail_ = std::move(detail);
    }
    std::string Take(std::string* detail = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        out.swap(text_);
        if (detail) *detail = std::move(detail_);
        detail_.clear();
        return out;
    }
    std::string Peek() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    std::string PeekDetail() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return detail_;
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::string detail_;
};

// The character copy of the screen: 24 rows of 80 bytes, row-major. Rows are
// reached through a map so that scrolling moves row references, not bytes;
// the text layer scrolls its cell model with the same map.
class ScreenTextGrid {
public:
    ScreenTextGrid() {
        for (int r = 0; r < kScreenRows; ++r) map_[r] = static_cast<uint8_t>(r);
        for (auto& row : rows_) row.fill(0);
    }
    // col and row are 1-based.
    uint8_t At(int col, int row) const { return rows_[map_[row - 1]][col - 1]; }
    uint8_t& At(int col, int row) { return rows_[map_[row - 1]][col - 1]; }
    const uint8_t* Row(int row) const { return rows_[map_[row - 1]].data(); }
    uint8_t* Row(int row) { return rows_[map_[row - 1]].data(); }
    // The physical slot behind a screen row; the text layer keys its cells by it.
    int Slot(int row) const { return map_[row - 1]; }
    uint8_t* SlotRow(int slot) { return rows_[slot].data(); }
    // Rotates the slots of rows top..bottom by one: dir +1 moves every row up
    // (the top slot comes out at the bottom), -1 moves them down.
    void Rotate(int top, int bottom, int dir) {
        if (top >= bottom) return;
        if (dir > 0) {
            uint8_t first = map_[top - 1];
            for (int r = top; r < bottom; ++r) map_[r - 1] = map_[r];
            map_[bottom - 1] = first;
        } else {
            uint8_t last = map_[bottom - 1];
            for (int r = bottom; r > top; --r) map_[r - 1] = map_[r - 2];
            map_[top - 1] = last;
        }
    }
    // The screen as 24 x 80 bytes in screen order.
    std::string Flat() const {
        std::string s;
        s.reserve(kScreenRows * kScreenCols);
        for (int r = 1; r <= kScreenRows; ++r) s.append(reinterpret_cast<const char*>(Row(r)), kScreenCols);
        return s;
    }

private:
    std::array<uint8_t, kScreenRows> map_;
    std::array<std::array<uint8_t, kScreenCols>, kScreenRows> rows_;
};

struct PasteRecord {
    std::string PasteText;
    int32_t PasteLen = 0;
    int32_t PastePos = 0;  // 1-based next character; 0 = no paste in progress
};

// The flow control a port was opened with.
enum class LineFlow : uint8_t { None, RtsCts, XonXoff };

// The modem status lines as last read. Known is false while no port is open
// and where the port has no modem lines (a pseudo-terminal): then the lines
// are not shown as off, they are shown as unknown.
struct ModemLines {
    bool Known = false;
    bool Cts = false;
    bool Dsr = false;
    bool Dcd = false;
    bool Ri = false;
    friend bool operator==(const ModemLines&, const ModemLines&) = default;
};

// The line's handshakes: flow control, the two control lines we drive and
// the four status lines the board drives.
struct LineControlState {
    LineFlow Flow = LineFlow::None;
    bool Dtr = true;  // as last set; the driver raises both on open
    bool Rts = true;
    bool DtrPulsing = false;  // DTR lowered for a reset, raised again after kDtrPulseMs
    uint32_t DtrPulseTick = 0;
    ModemLines Modem;
    // When the driver last took a byte or had nothing left to take; a queue
    // that has not moved for a while under flow control is the board's hold.
    uint32_t TxMovedTick = 0;
};

// The paste's pacing beyond its record: the mode a line starts in, the
// answer a line-mode piece waits for, and the piece the driver has not yet
// taken (the paste moves past it only once it has).
struct PastePace {
    uint32_t CharSince = 0;  // the paste's own character-mode window runs from here
    bool CharLine = false;   // the next line starts in character mode (judged at its CR)
    uint32_t SentTick = 0;   // when the last piece was handed to the port
    uint32_t RxReadsAtSent = 0;
    bool InFlight = false;   // a piece is queued and not yet all taken by the driver
    int32_t PieceFrom = 0;   // its first byte's position
    int32_t PieceTo = 0;     // the position after its last byte
};

struct TerminalState {
    // Connection.
    std::atomic<int32_t> CommState{kOffline};
    std::atomic<int> CommHandle{-1};  // -1: no port open
    std::string CommPortName;
    int32_t CommBaud = 0;
    PendingText CommErrorText;
    bool ReadBusy = false;
    bool WriteBusy = false;
    uint32_t LastRxTick = 0;
    uint32_t LastTxTick = 0;
    uint32_t LastEscTick = 0;
    // Reads that returned data, wrapping: whether the board answered since
    // a moment is a change of this count, finer than any tick.
    uint32_t RxReads = 0;
    // The stall bound closed the port; cleared by the next open.
    bool TxStallClosed = false;
    int32_t BreakTimer = -1;
    // Written but not yet taken by the driver, in order; and since when the
    // driver has taken none of it (a stall beyond its bound fails the write).
    ByteQueue<kTxQueueSize> TxQueue;
    uint32_t TxStallTick = 0;
    LineControlState Line;

    // Receive ring.
    std::array<uint8_t, kRingSize> RxRing{};
    uint32_t RxHead = 0;
    uint32_t RxTail = 0;

    // Text screen.
    ScreenTextGrid ScreenText;
    int32_t CurCol = 1;
    int32_t CurRow = 1;
    int32_t ScrollTop = 1;
    int32_t ScrollBottom = kScreenRows;
    int32_t CurFG = 7;
    int32_t CurBG = 0;
    int32_t DefaultFG = 7;
    int32_t DefaultBG = 0;
    uint8_t CurStyle = 0;
    bool CurDim = false;
    bool CurReverse = false;
    int32_t DimOption = 0;
    uint8_t LastChar = 0;
    int32_t CursorTouched = 0;

    // Escape interpreter.
    bool EscActive = false;
    ShortString EscBuf;
    int32_t SavedCol = -1, SavedRow = -1;
    int32_t SavedFG = -1, SavedBG = -1;
    uint8_t SavedStyle = 0;
    bool SavedDim = false, SavedReverse = false;

    // Graphics layer.
    bool GfxActive = false;
    ShortString GfxBuf;
    bool GfxSkipLF = false;

    // Input.
    uint8_t LastKey = 0;
    bool MouseReport = false;
    int32_t MouseMode = 0;  // 0 X10, 1 SGR, 2 URXVT
    int32_t MouseCol = -1, MouseRow = -1;

    // Paste.
    PasteRecord Paste;
    uint8_t LastPasteChar = 0;
    PastePace Pace;
    // The file a paste from a file was read from; the log never empties it
    // while that paste runs.
    FileId PasteSource;
    // That file is still being read for a paste; CancelPaste and a new
    // paste clear it, which ends the reading.
    bool PasteLoading = false;

    // Log.
    bool LogActive = false;
    // Inside a receive-pump tick: logged bytes are flushed at its end.
    bool LogBatch = false;

    // Display.
    bool BlinkPhase = false;
    bool BlinkShown = false;
    int32_t ShownState = -1;
    int32_t TraceCount = 0;
    std::string DefaultFontName;
    uint8_t DefaultFontCharset = 255;
};

}  // namespace vex

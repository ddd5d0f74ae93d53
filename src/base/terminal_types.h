// The terminal's constants and the small value types its records share:
// screen size, ring and queue sizes, link states, styles, the palette, the
// line's handshakes and a paste line's pacing. The records themselves live
// beside the Terminal in model/.
#pragma once

#include <array>
#include <cstdint>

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
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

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
    // A network server left our DTR/RTS request unanswered: what it did
    // with the lines is not known (ser2net on a pseudo-terminal).
    bool ControlUnreported = false;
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
    bool InFlight = false;  // a piece is queued and not yet all taken by the driver
    int32_t PieceFrom = 0;  // its first byte's position
    int32_t PieceTo = 0;    // the position after its last byte
};

}  // namespace vex

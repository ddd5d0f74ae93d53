// The hex view's contents, headless: every byte received and sent as it
// passes the port, in rows of up to 16 bytes of one direction, each with its
// time, its offset in its direction's stream, its hex and its printable
// characters. Fed by the port tap only while recording (the window shows it),
// so a closed view costs nothing; what it holds stays for the next showing.
// GUI thread: the tap calls it from the serial link's reads and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/local_time.h"
#include "model/link_state.h"
#include "model/port_tap.h"
#include "seams/wall_clock.h"

namespace vex {

// `HexDump`: the rows, the search in them and their text.
class HexDump final : public PortObserver {
public:
    static constexpr uint32_t kRowBytes = 16;
    // The last 1 MB of full rows; short rows (a byte at a time, or
    // directions taking turns) hold fewer bytes in as many rows.
    static constexpr uint32_t kMaxRows = 65536;
    // Bytes of one direction that arrive this long after the row's last one
    // start a row of their own, with their own time.
    static constexpr uint32_t kRowGapMs = 100;

    enum class Direction : uint8_t { Received, Sent };
    enum class Stamp : uint8_t { SinceConnect, WallClock };

    struct Row {
        uint64_t offset = 0;          // of its first byte in its direction's stream
        int64_t wallMs = 0;           // calendar time of its first byte
        uint32_t sinceConnectMs = 0;  // its first byte's tick since the port opened
        uint32_t lastTick = 0;        // its last byte's tick
        uint8_t count = 0;            // 1..16 bytes
        Direction direction = Direction::Received;
        uint8_t bytes[kRowBytes] = {};
    };

    // Watches tap while recording; times rows from the link's connect and the clock.
    HexDump(PortTap& tap, const LinkState& link, WallClock& clock);
    ~HexDump() override;
    HexDump(const HexDump&) = delete;
    HexDump& operator=(const HexDump&) = delete;

    // On the port tap or off it; the rows stay either way.
    void SetRecording(bool on);
    bool Recording() const { return recording_; }
    void Clear();

    // Rows are numbered from the first ever recorded; the oldest held is
    // First(), End() is one past the newest. A number below First() has gone.
    uint64_t First() const { return first_; }
    uint64_t End() const { return first_ + count_; }
    const Row& At(uint64_t n) const { return rows_[static_cast<size_t>(n % kMaxRows)]; }

    // "      12.345 RX 00000000: 48 65 6c ...  Hel": seconds since the port
    // opened (or the wall-clock time "14:05:09.042"), the direction, then
    // the row as xxd -g1 prints it. The row as Copy gives it.
    std::string RowText(uint64_t n, Stamp stamp) const;
    // Every row held, one a line.
    std::string Text(Stamp stamp) const;
    // Where a row's hex and printable columns start in RowText.
    static constexpr int kOffsetColumn = 16;
    static constexpr int kHexColumn = kOffsetColumn + 10;
    static constexpr int kTextColumn = kHexColumn + 3 * kRowBytes + 1;

    // A search text as the bytes to find. Hex: pairs of hex digits, blanks
    // between pairs allowed ("0d0a", "0D 0A"); error says what is wrong
    // and where. Text: its bytes as typed (Windows-1252).
    struct Pattern {
        std::vector<uint8_t> bytes;
        std::string error;  // empty: bytes hold the pattern
    };
    static Pattern HexPattern(std::string_view text);

    // The first match at or after (row, column), running on across the rows
    // of one direction that follow each other (a CR LF split by a row's end
    // is found); none when the pattern is empty or not found.
    struct Match {
        uint64_t row = 0;
        uint32_t column = 0;  // byte in the row
    };
    std::optional<Match> Find(const std::vector<uint8_t>& pattern, uint64_t row, uint32_t column) const;

    // Called on the first change after TakeChanged; the view schedules its
    // repaint there.
    void OnChange(std::function<void()> callback) { onChange_ = std::move(callback); }
    bool TakeChanged();

    void Received(const uint8_t* bytes, uint32_t count, uint32_t tick) override;
    void Sent(const uint8_t* bytes, uint32_t count, uint32_t tick) override;

private:
    void Add(Direction direction, const uint8_t* bytes, uint32_t count, uint32_t tick);
    Row& NewRow(Direction direction, uint32_t tick);
    void Changed();

    PortTap& tap_;
    const LinkState& link_;
    WallClock& clock_;
    std::vector<Row> rows_;  // the ring, allocated at the first recording
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    uint64_t offsets_[2] = {};  // next offset per direction
    bool recording_ = false;
    bool changed_ = false;
    mutable LocalTimeText clockText_;  // the wall-clock column's text
    std::function<void()> onChange_;
};

}  // namespace vex

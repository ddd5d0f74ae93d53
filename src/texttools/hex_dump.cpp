/*
 * Keeps the bytes that pass the port in a ring of rows and turns them into text or search results.
 * Received and Sent both go through Add, which fills the newest row or takes a fresh one from
 * NewRow; Changed then calls the view once until TakeChanged re-arms it. Row numbers only grow,
 * and a number modulo kMaxRows gives its slot, so callers of RowText must pass a number from
 * First() up to, not including, End().
 */
#include "texttools/hex_dump.h"

#include <algorithm>
#include <cstdio>

#include "base/local_time.h"

namespace vex {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

HexDump::HexDump(PortTap& tap, const LinkState& link, WallClock& clock) : tap_(tap), link_(link), clock_(clock) {}

HexDump::~HexDump() { SetRecording(false); }

void HexDump::SetRecording(bool on) {
    if (on == recording_) return;
    recording_ = on;
    if (!on) {
        tap_.Remove(this);
        return;
    }
    // Sized once and not resized again, so references to rows stay good and the rows outlive a
    // stop and restart.
    if (rows_.empty()) rows_.resize(kMaxRows);
    tap_.Add(this);
}

void HexDump::Clear() {
    // Moving first_ past the held rows puts their numbers below First(), so a stale number counts
    // as gone instead of naming a new row.
    first_ += count_;
    count_ = 0;
    offsets_[0] = offsets_[1] = 0;
    Changed();
}

void HexDump::Received(const uint8_t* bytes, uint32_t count, uint32_t tick) {
    Add(Direction::Received, bytes, count, tick);
}

void HexDump::Sent(const uint8_t* bytes, uint32_t count, uint32_t tick) { Add(Direction::Sent, bytes, count, tick); }

// When the ring is full the oldest row gives up its slot: with first_ 0 and count_ 65536, first_
// becomes 1 and the new row 65536 lands in slot 0. Old bytes stay in the slot, hidden by count 0.
HexDump::Row& HexDump::NewRow(Direction direction, uint32_t tick) {
    if (count_ == kMaxRows) {
        ++first_;
        --count_;
    }
    Row& r = rows_[static_cast<size_t>((first_ + count_) % kMaxRows)];
    ++count_;
    r.direction = direction;
    r.count = 0;
    r.offset = offsets_[static_cast<int>(direction)];
    r.sinceConnectMs = tick - link_.ConnectTick;
    r.wallMs = clock_.NowMs();
    r.lastTick = tick;
    return r;
}

void HexDump::Add(Direction direction, const uint8_t* bytes, uint32_t count, uint32_t tick) {
    if (rows_.empty()) return;
    Row* row = count_ > 0 ? &rows_[static_cast<size_t>((End() - 1) % kMaxRows)] : nullptr;
    // The newest row goes on while it has room, the direction is the same
    // and the line has not been quiet in between.
    if (row && (row->direction != direction || row->count == kRowBytes || tick - row->lastTick >= kRowGapMs))
        row = nullptr;
    for (uint32_t i = 0; i < count;) {
        if (!row) row = &NewRow(direction, tick);
        // With 10 bytes in the row and 20 arriving, 6 go here and 14 into a new row. A full row is
        // let go below, so n is at least 1 and the loop always moves on.
        const uint32_t n = std::min<uint32_t>(count - i, kRowBytes - row->count);
        std::copy_n(bytes + i, n, row->bytes + row->count);
        row->count = static_cast<uint8_t>(row->count + n);
        row->lastTick = tick;
        offsets_[static_cast<int>(direction)] += n;
        i += n;
        if (row->count == kRowBytes) row = nullptr;
    }
    Changed();
}

void HexDump::Changed() {
    // Further changes before TakeChanged make no call, so a burst of bytes schedules one repaint.
    if (changed_) return;
    changed_ = true;
    if (onChange_) onChange_();
}

bool HexDump::TakeChanged() {
    const bool was = changed_;
    changed_ = false;
    return was;
}

std::string HexDump::RowText(uint64_t n, Stamp stamp) const {
    const Row& r = At(n);
    std::string s;
    s.reserve(kTextColumn + kRowBytes);
    char head[64];
    if (stamp == Stamp::WallClock) {
        s += clockText_.Format(r.wallMs).substr(11);  // the time of day
    } else {
        // 12345 ms prints as 12.345 padded to 12 characters; with the 4 of the direction, the
        // offset starts at kOffsetColumn.
        std::snprintf(head, sizeof head, "%8u.%03u", r.sinceConnectMs / 1000, r.sinceConnectMs % 1000);
        s += head;
    }
    s += r.direction == Direction::Received ? " RX " : " TX ";
    std::snprintf(head, sizeof head, "%08llx: ", static_cast<unsigned long long>(r.offset));
    s += head;
    for (uint32_t i = 0; i < kRowBytes; ++i) {
        if (i < r.count) {
            s += kHexDigits[r.bytes[i] >> 4];
            s += kHexDigits[r.bytes[i] & 15];
        } else {
            // Blanks in place of missing bytes keep the printable characters of a short row at
            // kTextColumn.
            s += "  ";
        }
        if (i + 1 < kRowBytes) s += ' ';
    }
    s += "  ";
    for (uint32_t i = 0; i < r.count; ++i) {
        const uint8_t b = r.bytes[i];
        s += b >= 0x20 && b < 0x7f ? static_cast<char>(b) : '.';
    }
    return s;
}

std::string HexDump::Text(Stamp stamp) const {
    std::string all;
    all.reserve(static_cast<size_t>(count_) * (kTextColumn + kRowBytes + 1));
    for (uint64_t n = First(); n < End(); ++n) {
        all += RowText(n, stamp);
        all += '\n';
    }
    return all;
}

// high is the first digit of an open pair, or -1: "0D" gives 0, then 13, so byte 13. After an
// error bytes may still hold earlier pairs, so check error first.
HexDump::Pattern HexDump::HexPattern(std::string_view text) {
    Pattern p;
    int high = -1;
    size_t highAt = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (high >= 0) {
                p.error = "a lone hex digit at " + std::to_string(highAt + 1) + ": hex bytes are pairs of digits";
                return p;
            }
            continue;
        }
        const int v = HexValue(c);
        if (v < 0) {
            p.error = "'" + std::string(1, c) + "' at " + std::to_string(i + 1) + " is not a hex digit (0-9, a-f)";
            return p;
        }
        if (high < 0) {
            high = v;
            highAt = i;
        } else {
            p.bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        p.error = "a lone hex digit at " + std::to_string(highAt + 1) + ": hex bytes are pairs of digits";
    else if (p.bytes.empty())
        p.error = "no hex bytes to find";
    return p;
}

std::optional<HexDump::Match> HexDump::Find(const std::vector<uint8_t>& pattern, uint64_t row, uint32_t column) const {
    if (pattern.empty()) return std::nullopt;
    if (row < First()) {
        row = First();
        column = 0;
    }
    for (; row < End(); ++row, column = 0) {
        const Row& r = At(row);
        for (; column < r.count; ++column) {
            // Walk the pattern on from here, into the next rows while they
            // carry the same direction's bytes.
            uint64_t at = row;
            uint32_t col = column;
            size_t k = 0;
            // With 0d as byte 15 of a full row and 0a first in the next, col reaches 16, the walk
            // steps to the next row at col 0, and the match is reported where it began. Rows
            // parted only by a quiet gap still join.
            while (k < pattern.size()) {
                const Row& cur = At(at);
                if (col == cur.count) {
                    // Only the same stream's next bytes: no turn of direction between.
                    if (++at == End() || At(at).direction != r.direction || At(at).offset != cur.offset + cur.count)
                        break;
                    col = 0;
                    continue;
                }
                if (cur.bytes[col] != pattern[k]) break;
                ++col;
                ++k;
            }
            if (k == pattern.size()) return Match{row, column};
        }
    }
    return std::nullopt;
}

}  // namespace vex

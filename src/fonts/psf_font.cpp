/*
 * Loads a PC screen font of either PSF version, gzip-compressed or plain, and answers glyph
 * lookups and pixel tests. Load reads the file into memory and Parse picks the version by its
 * magic bytes. The matching header reader sets the dimensions and returns where the bitmaps start;
 * Parse copies them, then reads the Unicode table behind them if the header announces one.
 */
#include "fonts/psf_font.h"

#include <zlib.h>

namespace vex {
namespace {

// Console fonts are a few kilobytes; anything far larger is not one.
constexpr size_t kMaxFileBytes = 4u << 20;
constexpr int kMaxSide = 64;
constexpr int kMaxGlyphs = 65536;

// Unchecked: b must hold four bytes from at. Parse makes sure of 32 bytes before the PSF2 reads,
// the last of which starts at 28.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// One UTF-8 code point from b[p..end); advances p. Returns false on a
// malformed sequence (p then skips one byte).
bool NextUtf8(std::span<const uint8_t> b, size_t& p, size_t end, char32_t& out) {
    uint8_t c = b[p];
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || p + size_t(extra) >= end) {
        ++p;
        return false;
    }
    // The shift strips the lead byte's length bits. For E2 82 AC, extra is 2 and the mask 0x0F, so
    // u goes 0x2, 0x82, 0x20AC.
    char32_t u = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        uint8_t cc = b[p + i];
        if ((cc & 0xC0) != 0x80) {
            // Skipping one byte, not the whole sequence, lets ReadPsf2Table still meet a 0xFF that
            // cut the sequence short; losing it would shift the glyph numbers after it.
            ++p;
            return false;
        }
        u = u << 6 | (cc & 0x3F);
    }
    p += extra + 1;
    out = u;
    return true;
}

}  // namespace

std::optional<PsfFont> PsfFont::Load(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
    if (!f) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t buf[16384];
    for (;;) {
        int n = gzread(f, buf, sizeof buf);
        // The limit counts decompressed bytes, so a small file that expands hugely is stopped too.
        // The test for a negative n must come first, before the cast to size_t.
        if (n < 0 || data.size() + size_t(n) > kMaxFileBytes) {
            gzclose(f);
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    gzclose(f);
    return Parse(data);
}

// Glyphs are 8 pixels wide, so a row is one byte and a glyph takes as many bytes as it has rows.
// The height is not judged here; Parse refuses 0 and anything above kMaxSide.
std::optional<size_t> PsfFont::ReadPsf1Header(std::span<const uint8_t> b) {
    const uint8_t mode = b[2];
    width_ = 8;
    height_ = b[3];
    count_ = (mode & 0x01) ? 512 : 256;
    hasTable_ = (mode & 0x06) != 0;
    rowBytes_ = 1;
    glyphBytes_ = height_;
    return 4;
}

std::optional<size_t> PsfFont::ReadPsf2Header(std::span<const uint8_t> b) {
    uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16);
    uint32_t charSize = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    // The ranges are tested while the values are unsigned, before they are narrowed to int.
    if (width == 0 || width > kMaxSide || height == 0 || height > kMaxSide) return std::nullopt;
    if (count == 0 || count > kMaxGlyphs || headerSize < 32 || headerSize > b.size()) return std::nullopt;
    width_ = int(width);
    height_ = int(height);
    count_ = int(count);
    // Rows are padded to whole bytes: width 12 takes 2 bytes, so at height 24 charSize must be 48.
    rowBytes_ = int((width + 7) / 8);
    if (charSize != uint32_t(rowBytes_) * height) return std::nullopt;
    glyphBytes_ = int(charSize);
    hasTable_ = (flags & 1) != 0;
    return headerSize;
}

// Each glyph's entry: single code points, then optional sequences (after a
// separator) that we cannot show in one cell, then a terminator. The first
// glyph for a code point wins.
void PsfFont::ReadPsf1Table(std::span<const uint8_t> b, size_t p) {
    int glyph = 0;
    bool inSequence = false;
    while (p + 1 < b.size() && glyph < count_) {
        uint16_t u = uint16_t(b[p] | b[p + 1] << 8);
        p += 2;
        if (u == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (u == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            map_.emplace(u, glyph);
        }
    }
}

void PsfFont::ReadPsf2Table(std::span<const uint8_t> b, size_t p) {
    int glyph = 0;
    bool inSequence = false;
    while (p < b.size() && glyph < count_) {
        // Neither 0xFF nor 0xFE occurs in UTF-8, so both marks can be told from text by the raw
        // byte.
        if (b[p] == 0xFF) {
            ++p;
            ++glyph;
            inSequence = false;
        } else if (b[p] == 0xFE) {
            ++p;
            inSequence = true;
        } else {
            char32_t u;
            // NextUtf8 must run first, even inside a sequence, because it is what advances p; with
            // the operands swapped the loop would never end.
            if (NextUtf8(b, p, b.size(), u) && !inSequence) map_.emplace(u, glyph);
        }
    }
}

std::optional<PsfFont> PsfFont::Parse(std::span<const uint8_t> b) {
    PsfFont font;
    const bool psf1 = b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04;
    const bool psf2 = !psf1 && b.size() >= 32 && Le32(b, 0) == 0x864AB572u;
    if (!psf1 && !psf2) return std::nullopt;
    const std::optional<size_t> tableAt = psf1 ? font.ReadPsf1Header(b) : font.ReadPsf2Header(b);
    if (!tableAt) return std::nullopt;
    if (font.height_ == 0 || font.height_ > kMaxSide) return std::nullopt;
    size_t bitmapBytes = size_t(font.count_) * size_t(font.glyphBytes_);
    // Both header readers return an offset within b, so the subtraction cannot wrap.
    if (b.size() - *tableAt < bitmapBytes) return std::nullopt;
    font.bitmaps_.assign(b.begin() + *tableAt, b.begin() + *tableAt + bitmapBytes);
    if (!font.hasTable_) return font;
    if (psf1)
        font.ReadPsf1Table(b, *tableAt + bitmapBytes);
    else
        font.ReadPsf2Table(b, *tableAt + bitmapBytes);
    return font;
}

int PsfFont::GlyphIndex(char32_t u) const {
    // Without a table the code point is itself the glyph's index. The -1 for a missing glyph may
    // go straight to Pixel, which reads it as blank.
    if (!hasTable_) return u < char32_t(count_) ? int(u) : -1;
    auto it = map_.find(u);
    return it == map_.end() ? -1 : it->second;
}

bool PsfFont::Pixel(int index, int x, int y) const {
    if (index < 0 || index >= count_ || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
    // The leftmost pixel is the high bit: x 9 lies in the row's second byte, at bit 6.
    uint8_t row = bitmaps_[size_t(index) * glyphBytes_ + size_t(y) * rowBytes_ + x / 8];
    return (row >> (7 - x % 8)) & 1;
}

}  // namespace vex

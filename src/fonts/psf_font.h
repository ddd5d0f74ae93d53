// A Linux console font (PSF version 1 or 2, plain or gzip-compressed) with its
// Unicode table: the bitmaps the built-in terminal font is built from.
//
// Loaded once when a cell font is made (GUI thread); read-only afterwards.
// Every size and offset in the file is checked, so a damaged or hostile file
// gives no font rather than a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vex {

class PsfFont {
public:
    // The file at path, gzip-compressed or not; nullopt when it is missing,
    // unreadable or not a well-formed PSF file.
    static std::optional<PsfFont> Load(const std::string& path);
    // The bytes of an uncompressed PSF file.
    static std::optional<PsfFont> Parse(std::span<const uint8_t> bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int GlyphCount() const { return count_; }

    // The glyph that shows code point u, or -1. A font without a Unicode table
    // maps code points to glyphs of the same number.
    int GlyphIndex(char32_t u) const;
    // Whether pixel (x, y) of glyph index is ink; false outside the glyph.
    bool Pixel(int index, int x, int y) const;

private:
    // The header's sizes and flags into this font: where the glyphs start,
    // or nothing for a file that is no PSF font or one past the limits.
    std::optional<size_t> ReadPsf1Header(std::span<const uint8_t> b);
    std::optional<size_t> ReadPsf2Header(std::span<const uint8_t> b);
    // The Unicode table from p on: 16-bit entries (PSF1) or UTF-8 (PSF2).
    void ReadPsf1Table(std::span<const uint8_t> b, size_t p);
    void ReadPsf2Table(std::span<const uint8_t> b, size_t p);

    int width_ = 0;
    int height_ = 0;
    int count_ = 0;
    int rowBytes_ = 0;
    int glyphBytes_ = 0;
    bool hasTable_ = false;
    std::vector<uint8_t> bitmaps_;
    std::unordered_map<char32_t, int> map_;
};

}  // namespace vex

#include "fonts/psf_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vex {
namespace {

void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A PSF2 font of two 10 x 3 glyphs: glyph 0 has only its top-left pixel set,
// glyph 1 only its bottom-right one. Glyph 0 shows 'A' and U+00C5 plus a
// sequence (A + combining ring) that must not be taken as a character;
// glyph 1 shows U+2500 and, as a second claim, 'A' (the first claim wins).
std::vector<uint8_t> TinyPsf2() {
    std::vector<uint8_t> b;
    PutLe32(b, 0x864AB572);
    PutLe32(b, 0);
    PutLe32(b, 32);
    PutLe32(b, 1);  // has a Unicode table
    PutLe32(b, 2);
    PutLe32(b, 6);  // 2 bytes per row x 3 rows
    PutLe32(b, 3);
    PutLe32(b, 10);
    const uint8_t glyphs[12] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40};
    b.insert(b.end(), glyphs, glyphs + 12);
    const uint8_t table[] = {'A', 0xC3, 0x85, 0xFE, 'A', 0xCC, 0x8A, 0xFF, 0xE2, 0x94, 0x80, 'A', 0xFF};
    b.insert(b.end(), table, table + sizeof table);
    return b;
}

TEST(PsfFont, ParsesPsf2BitmapsAndUnicodeTable) {
    auto f = PsfFont::Parse(TinyPsf2());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), 10);
    EXPECT_EQ(f->Height(), 3);
    EXPECT_EQ(f->GlyphCount(), 2);
    EXPECT_EQ(f->GlyphIndex('A'), 0);
    EXPECT_EQ(f->GlyphIndex(0xC5), 0);
    EXPECT_EQ(f->GlyphIndex(0x2500), 1);
    EXPECT_EQ(f->GlyphIndex(0x30A), -1) << "part of a sequence only";
    EXPECT_EQ(f->GlyphIndex('B'), -1);
    EXPECT_TRUE(f->Pixel(0, 0, 0));
    EXPECT_FALSE(f->Pixel(0, 1, 0));
    EXPECT_TRUE(f->Pixel(1, 9, 2));
    EXPECT_FALSE(f->Pixel(1, 8, 2));
    EXPECT_FALSE(f->Pixel(1, 10, 2)) << "outside the glyph";
    EXPECT_FALSE(f->Pixel(2, 0, 0)) << "no such glyph";
}

TEST(PsfFont, ParsesPsf1WithTable) {
    std::vector<uint8_t> b = {0x36, 0x04, 0x02, 2};  // 256 glyphs of 8 x 2, with table
    for (int g = 0; g < 256; ++g) {
        b.push_back(uint8_t(g));
        b.push_back(0x01);
    }
    // Glyph 0 shows U+263A, glyph 1 U+0041 after a sequence, the rest nothing.
    const uint8_t table[] = {0x3A, 0x26, 0xFF, 0xFF, 0xFE, 0xFF, 0x41, 0x00,
                             0x02, 0x03, 0xFF, 0xFF, 0x41, 0x00, 0xFF, 0xFF};
    b.insert(b.end(), table, table + sizeof table);
    auto f = PsfFont::Parse(b);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), 8);
    EXPECT_EQ(f->Height(), 2);
    EXPECT_EQ(f->GlyphCount(), 256);
    EXPECT_EQ(f->GlyphIndex(0x263A), 0);
    EXPECT_EQ(f->GlyphIndex(0x0302), -1) << "in a sequence";
    EXPECT_EQ(f->GlyphIndex('A'), 2);
    EXPECT_TRUE(f->Pixel(2, 6, 0));  // 0x02 = bit 6
    EXPECT_TRUE(f->Pixel(2, 7, 1));  // 0x01
    EXPECT_FALSE(f->Pixel(2, 0, 0));
}

TEST(PsfFont, RejectsDamagedFiles) {
    std::vector<uint8_t> good = TinyPsf2();
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    EXPECT_FALSE(PsfFont::Parse({}));
    EXPECT_FALSE(PsfFont::Parse(cut(20))) << "header cut short";
    EXPECT_FALSE(PsfFont::Parse(cut(40))) << "bitmaps cut short";
    EXPECT_TRUE(PsfFont::Parse(cut(44 + 5))) << "a table cut short keeps what it has";

    std::vector<uint8_t> wrongCharSize = good;
    wrongCharSize[20] = 5;
    EXPECT_FALSE(PsfFont::Parse(wrongCharSize));
    std::vector<uint8_t> hugeCount = good;
    hugeCount[19] = 0x7F;
    EXPECT_FALSE(PsfFont::Parse(hugeCount));
    std::vector<uint8_t> hugeHeader = good;
    hugeHeader[9] = 0x10;
    EXPECT_FALSE(PsfFont::Parse(hugeHeader));
    EXPECT_FALSE(PsfFont::Parse(std::vector<uint8_t>{0x36, 0x04, 0x00, 16})) << "PSF1 without bitmaps";

    // Malformed UTF-8 in the table is skipped, not read past the end.
    std::vector<uint8_t> badUtf8 = cut(44);
    badUtf8.insert(badUtf8.end(), {0xE2, 0x94});
    auto f = PsfFont::Parse(badUtf8);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GlyphIndex(0x2500), -1);
}

TEST(PsfFont, LoadsPlainAndCompressedFiles) {
    const std::string plain = testing::TempDir() + "vexlume_tiny.psf";
    std::vector<uint8_t> b = TinyPsf2();
    FILE* out = std::fopen(plain.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(b.data(), 1, b.size(), out);
    std::fclose(out);
    auto f = PsfFont::Load(plain);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GlyphIndex(0x2500), 1);
    std::remove(plain.c_str());

    EXPECT_FALSE(PsfFont::Load(testing::TempDir() + "no_such_font.psf.gz"));
    auto terminus = PsfFont::Load(std::string(VEXLUME_FONT_DIR) + "/Uni2-Terminus16.psf.gz");
    ASSERT_TRUE(terminus) << "console-setup-linux provides the console fonts";
    EXPECT_EQ(terminus->Width(), 8);
    EXPECT_EQ(terminus->Height(), 16);
    EXPECT_GE(terminus->GlyphIndex(0x2554), 0);
}

}  // namespace
}  // namespace vex

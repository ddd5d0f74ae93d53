// The history's compact form: every kind of row comes back exactly as it
// went in (the trimmed blank, looks at the row's edges, a look per cell),
// among neighbours of other kinds, across blocks and past the ring's wrap;
// a full ring takes no more as rows go on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "model/scrollback_history.h"
#include "param_name.h"

namespace vex::test {
namespace {

using Row = ScrollbackHistory::Row;

Row Filled(const char* text, uint8_t blank, CellAttr look, CellAttr rest) {
    Row r;
    r.chars.fill(blank);
    r.attrs.fill(rest);
    const size_t n = std::strlen(text);
    std::memcpy(r.chars.data(), text, n);
    std::fill(r.attrs.begin(), r.attrs.begin() + static_cast<ptrdiff_t>(n), look);
    return r;
}

struct Shape {
    const char* name;
    std::function<Row()> make;
    std::string_view text;  // what Text() keeps
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

const CellAttr kPlain = MakeGlyphAttr(15, 0, 0), kFill = MakeFillAttr(0);

const Shape kShapes[] = {
    {"listing line", [] { return Filled("100 PRINT \"HELLO\"", ' ', kPlain, kFill); }, "100 PRINT \"HELLO\""},
    {"blank of spaces", [] { return Filled("", ' ', kPlain, kFill); }, ""},
    {"blank of NULs never written", [] { return Filled("", 0, 0, 0); }, ""},
    {"spaces before NULs keep the spaces",
     [] {
         Row r = Filled("ab   ", 0, kPlain, kFill);
         return r;
     },
     "ab   "},
    {"full width",
     [] {
         Row r;
         for (int c = 0; c < kScreenCols; ++c) r.chars[static_cast<size_t>(c)] = static_cast<uint8_t>('!' + c);
         r.attrs.fill(kPlain);
         return r;
     },
     "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnop"},
    {"ends in a non blank after blanks",
     [] {
         Row r = Filled("x", ' ', kPlain, kFill);
         r.chars[79] = 'y';
         return r;
     },
     std::string_view("x                                                                              y")},
    {"looks differ at both edges",
     [] {
         Row r = Filled("edge", ' ', kPlain, kFill);
         r.attrs[0] = MakeGlyphAttr(9, 4, kStyleBold);
         r.attrs[79] = MakeFillAttr(3);
         return r;
     },
     "edge"},
    {"controls and high bytes", [] { return Filled("\x01\x1b\xb0\xdb\xff", ' ', MakeGlyphAttr(2, 1, 3), kFill); },
     "\x01\x1b\xb0\xdb\xff"},
    {"53 runs stay runs",
     [] {
         Row r = Filled("runs", ' ', kPlain, kFill);
         for (int c = 0; c < 52; ++c) r.attrs[static_cast<size_t>(c)] = static_cast<CellAttr>(c);
         return r;
     },
     "runs"},
    {"54 runs kept in full",
     [] {
         Row r = Filled("full", ' ', kPlain, kFill);
         for (int c = 0; c < 53; ++c) r.attrs[static_cast<size_t>(c)] = static_cast<CellAttr>(c);
         return r;
     },
     "full"},
    {"80 different looks",
     [] {
         Row r = Filled("every cell its own", ' ', kPlain, kFill);
         for (int c = 0; c < kScreenCols; ++c)
             r.attrs[static_cast<size_t>(c)] = static_cast<CellAttr>(0x400 | (c * 13));
         return r;
     },
     "every cell its own"},
};

class CompactRows : public ::testing::TestWithParam<Shape> {};

void ExpectSame(const Row& got, const Row& want, uint64_t n) {
    EXPECT_EQ(got.chars, want.chars) << "row " << n;
    EXPECT_EQ(got.attrs, want.attrs) << "row " << n;
}

// The shape between every other kind, many times over, so it lands at the
// start, middle and end of blocks, and the ring wraps past its capacity.
TEST_P(CompactRows, ComeBackAsTheyWentInAmongOthers) {
    const Shape& s = GetParam();
    const Row row = s.make();
    ScrollbackHistory h;
    h.SetCapacity(5000);
    std::vector<Row> pushed;
    for (int i = 0; i < 12000; ++i) {
        const Row& r = i % 3 == 0 ? row : kShapes[static_cast<size_t>(i) % std::size(kShapes)].make();
        h.Push(r.chars.data(), r.attrs.data());
        pushed.push_back(r);
    }
    ASSERT_EQ(h.Size(), 5000);
    for (uint64_t n = h.FirstHeld(); n < h.Pushed(); ++n) ExpectSame(h.At(n), pushed[n], n);
    EXPECT_EQ(h.Text(h.Pushed() - 12000 + 11997), s.text);
    // The sequential read gives the same texts as the row by row one.
    uint64_t seen = h.FirstHeld();
    h.ForEachText(h.FirstHeld(), h.Pushed(), [&](uint64_t n, std::string_view text) {
        EXPECT_EQ(n, seen++);
        EXPECT_EQ(text, h.Text(n));
    });
    EXPECT_EQ(seen, h.Pushed());
}

INSTANTIATE_TEST_SUITE_P(Shapes, CompactRows, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& row) { return ParamName(row.param.name); });

// A full ring reuses the blocks its oldest rows leave: what it takes stays
// flat however long the stream runs.
TEST(ScrollbackCompact, AFullRingTakesNoMoreAsRowsGoOn) {
    ScrollbackHistory h;
    h.SetCapacity(20000);
    const Row r = Filled("1000 IF X>10 THEN GOSUB 2000", ' ', kPlain, kFill);
    for (int i = 0; i < 20000; ++i) h.Push(r.chars.data(), r.attrs.data());
    const size_t full = h.BytesHeld();
    for (int i = 0; i < 200000; ++i) h.Push(r.chars.data(), r.attrs.data());
    EXPECT_LE(h.BytesHeld(), full + 2 * 64 * 1024);
    EXPECT_EQ(h.Text(h.FirstHeld()), "1000 IF X>10 THEN GOSUB 2000");
}

}  // namespace
}  // namespace vex::test

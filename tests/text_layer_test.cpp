// Deferred painting must give exactly the picture that painting every
// operation at once gives, whatever the stream and wherever it is synced.
#include <gtest/gtest.h>

#include <random>

#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Feeds identical streams to two terminals, one painting lazily and one switched to immediate
// painting, and requires equal pictures after each Sync. PaintAtOnce makes the reference: it sets
// the text layer up again with the terminal's own cell choice and then clears the screen, so it
// has to run before anything is fed. It also has to follow UseCellWidth, because it copies the
// cell width as it stands. Two cases use random streams from fixed seeds; the last uses chosen
// scrolls and also checks which rows are reported changed.
void PaintAtOnce(TestTerminal& tt) {
    auto& c = tt.t.cell;
    tt.t.text.SetUp(c.Font, c.Width, c.Height, c.AutoSize, true);
    ClearArea(tt.t.screen, tt.t.text, 1, 1, 80, 24);
}

// Builds at least n bytes: about one time in three a piece from the table, otherwise a run of 1 to
// 30 copies of one printable character. The last item is added whole, so the result can be longer
// than n.
std::string RandomStream(std::mt19937& rng, size_t n) {
    // The last piece is an unfinished sequence, so whatever follows it, even in the next round's
    // stream, is read as its continuation. ESC D and ESC E are split literals because D and E are
    // hex digits.
    static const char* pieces[] = {"\x1b[31;44m",
                                   "\x1b[0m",
                                   "\x1b[1;4m",
                                   "\x1b[7m",
                                   "\x1b[2m",
                                   "\x1b[5;12r",
                                   "\x1b[r",
                                   "\x1b[2J",
                                   "\x1b[K",
                                   "\x1b[1J",
                                   "\x1b"
                                   "M",
                                   "\x1b"
                                   "D",
                                   "\x1b"
                                   "E",
                                   "\x1b[H",
                                   "\x1b[3;70H",
                                   "\r\n",
                                   "\n\n\n",
                                   "\t",
                                   "\b",
                                   "\x1b[20B",
                                   "\x1b[1K",
                                   "\x1b[47;30m",
                                   "\xb3\xc4\xdb",
                                   "\x1b[12"};
    std::string s;
    while (s.size() < n) {
        if (rng() % 3 == 0)
            s += pieces[rng() % (sizeof(pieces) / sizeof(*pieces))];
        else
            s += std::string(1 + rng() % 30, char(' ' + rng() % 95));
    }
    return s;
}

TEST(TextLayer, DeferredPaintingMatchesImmediatePainting) {
    std::mt19937 rng(7);
    for (int dimOption = 0; dimOption < 3; ++dimOption) {
        // Each dim option gets new terminals, so nothing drawn under one option is left in the
        // picture of the next.
        TestTerminal deferred, reference;
        PaintAtOnce(reference);
        // Without these two checks the test could compare two terminals painting the same way and
        // pass while proving nothing.
        ASSERT_TRUE(deferred.t.text.Deferred());
        ASSERT_FALSE(reference.t.text.Deferred());
        deferred.t.screen.DimOption = reference.t.screen.DimOption = dimOption;
        // The terminals are kept between rounds, so pen, scroll region and half-read sequences
        // carry over and each Sync starts from the picture of the one before.
        for (int round = 0; round < 40; ++round) {
            std::string s = RandomStream(rng, 50 + rng() % 3000);
            deferred.Feed(s);
            reference.Feed(s);
            // ASSERT stops at the first difference, since later rounds build on the same picture
            // and would only repeat it.
            ASSERT_EQ(deferred.t.text.Sync(deferred.t.screen.ScreenText),
                      reference.t.text.Sync(reference.t.screen.ScreenText))
                << "round " << round << " dim option " << dimOption;
            ASSERT_EQ(deferred.t.screen.ScreenText.Flat(), reference.t.screen.ScreenText.Flat());
        }
    }
}

TEST(TextLayer, ManualCellDeferredMatchesImmediate) {
    std::mt19937 rng(11);
    TestTerminal deferred(6, 12, false), reference(6, 12, false);
    // A 6-pixel glyph fits in a 9-pixel cell, so this manual cell can still defer; a glyph wider
    // than its cell cannot.
    deferred.UseCellWidth(9);
    reference.UseCellWidth(9);
    PaintAtOnce(reference);
    ASSERT_TRUE(deferred.t.text.Deferred());
    for (int round = 0; round < 20; ++round) {
        std::string s = RandomStream(rng, 2000);
        deferred.Feed(s);
        reference.Feed(s);
        ASSERT_EQ(deferred.t.text.Sync(deferred.t.screen.ScreenText),
                  reference.t.text.Sync(reference.t.screen.ScreenText))
            << round;
    }
}

// Scrolls between two syncs move rows' pixels rather than drawing them
// again: whatever moved where, and in whichever order, the picture is the
// one immediate painting gives, and every row whose pixels changed is
// reported for the window to repaint.
TEST(TextLayer, ScrolledRowsLandWhereImmediatePaintingPutsThem) {
    // Each row carries its own number, so a row that lands in the wrong place changes both text
    // and pixels.
    const std::string screenful = [] {
        std::string s = "\x1b[H";
        for (int r = 1; r <= 24; ++r)
            s += "\x1b[" + std::to_string(r) + ";1H\x1b[3" + std::to_string(r % 8) + "mrow " + std::to_string(r);
        return s;
    }();
    struct Case {
        const char* what;
        const char* between;  // fed after a synced screenful, before the next sync
        uint32_t changed;     // rows (bit r-1) whose pixels must be reported changed
    };
    // Bit 0 is row 1, so 24 rows give 0xFFFFFF.
    const uint32_t all = (1u << 24) - 1;
    // The masks follow from the regions: rows 5 to 12 are bits 4 to 11, 0xFF0; rows 3 to 9 are
    // bits 2 to 8, 0x1FC; rows 2 to 6 with 10 to 20 give 0x3E | 0xFFE00 = 0xFFE3E.
    for (const Case& c : {
             Case{"one line up", "\x1b[24;1H\n", all},
             Case{"three lines up and one new", "\x1b[24;1H\n\n\nnew", all},
             Case{"a screenful and more", "\x1b[24;1H\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nx", all},
             Case{"a region up", "\x1b[5;12r\x1b[12;1H\n\n", 0xFF0u},
             Case{"a region down", "\x1b[5;12r\x1b[5;1H\x1bM\x1bM", 0xFF0u},
             Case{"up then down in one region", "\x1b[3;9r\x1b[9;1H\n\x1b[3;1H\x1bM\x1bM\x1bM", 0x1FCu},
             Case{"up in one region, down in another", "\x1b[2;6r\x1b[6;1H\n\n\x1b[10;20r\x1b[10;1H\x1bM", 0xFFE3Eu},
             Case{"a moved row written after", "\x1b[24;1H\n\x1b[10;1Hchanged", all},
             Case{"nothing", "", 0},
         }) {
        TestTerminal deferred, reference;
        PaintAtOnce(reference);
        // Syncing and taking the changed rows after the screenful empties the report, so what is
        // taken later comes from the case's own bytes alone.
        for (TestTerminal* tt : {&deferred, &reference}) {
            tt->Feed(screenful);
            tt->t.text.Sync(tt->t.screen.ScreenText);
            tt->t.text.TakeChangedRows();
            tt->Feed(c.between);
        }
        ASSERT_EQ(deferred.t.text.Sync(deferred.t.screen.ScreenText),
                  reference.t.text.Sync(reference.t.screen.ScreenText))
            << c.what;
        const uint32_t changed = deferred.t.text.TakeChangedRows();
        // Masked, so extra reported rows are allowed: repainting too much costs time, while a
        // missed row would leave old pixels in the window.
        EXPECT_EQ(changed & c.changed, c.changed) << c.what << ": every moved row is repainted";
        // Sync again with nothing new: the picture stands, nothing to repaint.
        EXPECT_EQ(deferred.t.text.Sync(deferred.t.screen.ScreenText), reference.t.text.Image()) << c.what;
        EXPECT_EQ(deferred.t.text.TakeChangedRows(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace vex::test

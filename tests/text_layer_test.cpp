// Deferred painting must give exactly the picture that painting every
// operation at once gives, whatever the stream and wherever it is synced.
#include <gtest/gtest.h>

#include <random>

#include "terminal_fixture.h"

namespace vex::test {
namespace {

void PaintAtOnce(TestTerminal& tt) {
    auto& c = tt.t.cell;
    tt.t.text.SetUp(c.Font, c.Width, c.Height, c.AutoSize, true);
    ClearArea(tt.t, 1, 1, 80, 24);
}

std::string RandomStream(std::mt19937& rng, size_t n) {
    static const char* pieces[] = {"\x1b[31;44m", "\x1b[0m",  "\x1b[1;4m", "\x1b[7m",   "\x1b[2m",   "\x1b[5;12r",
                                   "\x1b[r",      "\x1b[2J",  "\x1b[K",    "\x1b[1J",   "\x1b" "M",   "\x1b" "D",
                                   "\x1b" "E",    "\x1b[H",   "\x1b[3;70H", "\r\n",     "\n\n\n",    "\t",
                                   "\b",          "\x1b[20B", "\x1b[1K",   "\x1b[47;30m", "\xb3\xc4\xdb", "\x1b[12"};
    std::string s;
    while (s.size() < n) {
        if (rng() % 3 == 0) s += pieces[rng() % (sizeof(pieces) / sizeof(*pieces))];
        else s += std::string(1 + rng() % 30, char(' ' + rng() % 95));
    }
    return s;
}

TEST(TextLayer, DeferredPaintingMatchesImmediatePainting) {
    std::mt19937 rng(7);
    for (int dimOption = 0; dimOption < 3; ++dimOption) {
        TestTerminal deferred, reference;
        PaintAtOnce(reference);
        ASSERT_TRUE(deferred.t.text.Deferred());
        ASSERT_FALSE(reference.t.text.Deferred());
        deferred.t.screen.DimOption = reference.t.screen.DimOption = dimOption;
        for (int round = 0; round < 40; ++round) {
            std::string s = RandomStream(rng, 50 + rng() % 3000);
            deferred.Feed(s);
            reference.Feed(s);
            ASSERT_EQ(deferred.t.text.Sync(deferred.t.screen.ScreenText), reference.t.text.Sync(reference.t.screen.ScreenText))
                << "round " << round << " dim option " << dimOption;
            ASSERT_EQ(deferred.t.screen.ScreenText.Flat(), reference.t.screen.ScreenText.Flat());
        }
    }
}

TEST(TextLayer, ManualCellDeferredMatchesImmediate) {
    std::mt19937 rng(11);
    TestTerminal deferred(6, 12, false), reference(6, 12, false);
    deferred.UseCellWidth(9);
    reference.UseCellWidth(9);
    PaintAtOnce(reference);
    ASSERT_TRUE(deferred.t.text.Deferred());
    for (int round = 0; round < 20; ++round) {
        std::string s = RandomStream(rng, 2000);
        deferred.Feed(s);
        reference.Feed(s);
        ASSERT_EQ(deferred.t.text.Sync(deferred.t.screen.ScreenText), reference.t.text.Sync(reference.t.screen.ScreenText)) << round;
    }
}

}  // namespace
}  // namespace vex::test

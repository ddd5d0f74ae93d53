// Zoom choices: what the command line and the setting accept, and the scale
// "fit" finds for a window's room.
#include <gtest/gtest.h>

#include "doubles/recording_seams.h"
#include "session/setup/zoom.h"

namespace vex::test {
namespace {

TEST(Zoom, ChoicesFromTextAndFromTheSetting) {
    EXPECT_EQ(ParseZoom("1"), 1);
    EXPECT_EQ(ParseZoom("3"), 3);
    EXPECT_EQ(ParseZoom("fit"), kZoomFit);
    for (const char* bad : {"", "0", "4", "7", "x", "2x", "FIT", "12"}) EXPECT_EQ(ParseZoom(bad), std::nullopt) << bad;

    MemorySettings store;
    EXPECT_EQ(ZoomFromSettings(store), 1);  // never chosen: today's window
    for (int choice : {kZoomFit, 1, 2, 3}) {
        SaveZoom(store, choice);
        EXPECT_EQ(ZoomFromSettings(store), choice);
    }
    for (int32_t bad : {-1, 4, 99}) {
        store.values["Zoom"] = bad;
        EXPECT_EQ(ZoomFromSettings(store), 1) << bad;
    }
    store.values["Zoom"] = std::string("fit");
    EXPECT_EQ(ZoomFromSettings(store), 1);
}

TEST(Zoom, FitTakesTheLargestWholeScaleThatFits) {
    // The 640 x 288 screen below the 16-pixel status row, 623 pixels wide.
    struct Case {
        const char* name;
        int width, height, zoom;
    } cases[] = {
        {"today's window", 640, 304, 1},
        {"smaller than 1x", 300, 200, 1},
        {"one pixel short of 2x", 1279, 592, 1},
        {"exactly 2x", 1280, 592, 2},
        {"maximised on 1920x1080", 1920, 1061, 3},
        {"maximised on 1920x1080 with side borders", 1918, 1040, 2},
        {"high but narrow", 1300, 2000, 2},
        {"maximised on 2560x1440", 2560, 1400, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(FitZoom(c.width, c.height, 640, 288, 623, 16), c.zoom) << c.name;
    EXPECT_EQ(FitZoom(100000, 100000, 640, 288, 623, 16), 64);  // bounded
    EXPECT_EQ(FitZoom(1920, 1080, 0, 0, 623, 16), 1);
}

}  // namespace
}  // namespace vex::test

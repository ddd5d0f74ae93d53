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
        {"today's window", 640, 304, 1},           {"smaller than 1x", 300, 200, 1},
        {"one pixel short of 2x", 1279, 592, 1},   {"exactly 2x", 1280, 592, 2},
        {"maximised on 1920x1080", 1920, 1061, 3}, {"maximised on 1920x1080 with side borders", 1918, 1040, 2},
        {"high but narrow", 1300, 2000, 2},        {"maximised on 2560x1440", 2560, 1400, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(FitZoom(c.width, c.height, 640, 288, 623, 16), c.zoom) << c.name;
    EXPECT_EQ(FitZoom(100000, 100000, 640, 288, 623, 16), 64);  // bounded
    EXPECT_EQ(FitZoom(1920, 1080, 0, 0, 623, 16), 1);
}

// Which fixed zooms the menu offers: a window of the zoom's size, with the
// window manager's frame, inside the screen's available area.
TEST(Zoom, TheLargestFixedZoomThatFitsTheRoom) {
    struct Case {
        const char* name;
        int roomWidth, roomHeight, largest;
    } cases[] = {
        {"1280x1024 without a frame: 2x is 1280 wide", 1280, 1024, 2},
        {"1280x1024 less a 1-pixel border each side", 1278, 1000, 1},
        {"1920x1080 without a frame: 3x is exactly 1920 x 880", 1920, 1080, 3},
        {"1920x1080 less a frame", 1918, 1055, 2},
        {"1920x1080 under a 40-pixel panel, less a title bar", 1920, 1016, 3},
        {"one pixel short of 3x's height", 1920, 879, 2},
        {"2560x1440: 4x would fit, 3x is the largest offered", 2560, 1440, 3},
        {"800x600, the offscreen platform's", 800, 600, 1},
        {"smaller than 1x: 1x still offered", 300, 200, 1},
        {"no screen at all", 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LargestFittingZoom(c.roomWidth, c.roomHeight, 640, 288, 623, 16), c.largest) << c.name;
}

TEST(Zoom, AChoiceTooLargeForTheScreenBecomesTheLargestThatFits) {
    struct Case {
        int choice, largest;
        int shown;
        const char* note;
    } cases[] = {
        {3, 1, 1, "zoom 3x does not fit the screen's 1280 x 1024 available with the window's frame; showing 1x"},
        {3, 2, 2, "zoom 3x does not fit the screen's 1280 x 1024 available with the window's frame; showing 2x"},
        {2, 1, 1, "zoom 2x does not fit the screen's 1280 x 1024 available with the window's frame; showing 1x"},
        {3, 3, 3, ""},
        {1, 1, 1, ""},
        {kZoomFit, 1, kZoomFit, ""},
    };
    for (const Case& c : cases) {
        const FittedZoom z = FitZoomChoice(c.choice, c.largest, 1280, 1024);
        EXPECT_EQ(z.choice, c.shown) << c.choice << " on " << c.largest;
        EXPECT_EQ(z.note, c.note) << c.choice << " on " << c.largest;
    }
}

// The scrollback's bar stands beside the page's 80th column: the page keeps
// the window's zoom while page and bar fit, else the next smaller one.
TEST(Zoom, TheScrollbackPageLeavesRoomForItsBar) {
    struct Case {
        const char* name;
        int roomWidth, zoom, shown;
    } cases[] = {
        {"1x on any screen", 1280, 1, 1},
        {"1x in a window exactly 640 wide: nothing smaller", 640, 1, 1},
        {"2x with the bar's room to spare", 1295, 2, 2},
        {"2x one pixel short", 1294, 2, 1},
        {"fit at 3x maximised on 1920: the page at 2x", 1920, 3, 2},
        {"3x on a wider screen", 2560, 3, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(ScrollbackZoom(c.roomWidth, 640, 15, c.zoom), c.shown) << c.name;
}

}  // namespace
}  // namespace vex::test

// Composing the layers: graphics over text, black being transparent. The
// picture test draws a small scene through the receive path and, when
// GFX_SHOT_PNG names a file, saves it there for a look.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fonts/terminal_font.h"
#include "graphics/compose.h"
#include "graphics/gfx_actions.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

TEST(GfxCompose, GraphicsCoverTextExceptWhereBlack) {
    QImage text(16, 8, QImage::Format_RGB32);
    text.fill(0xFFC0C0C0u);
    GfxLayer g;
    g.SetUp(16, 8);
    g.Row(2)[3] = 0xFF00FF00u;
    g.Row(5)[9] = 0xFF010000u;  // dark, but not black

    EXPECT_EQ(ComposeLayers(text, g), text) << "a hidden layer shows nothing";

    g.Visible = true;
    QImage out = ComposeLayers(text, g);
    EXPECT_EQ(out.pixel(3, 2), 0xFF00FF00u);
    EXPECT_EQ(out.pixel(9, 5), 0xFF010000u);
    EXPECT_EQ(out.pixel(0, 0), 0xFFC0C0C0u);
    EXPECT_EQ(out.pixel(15, 7), 0xFFC0C0C0u);
}

TEST(GfxCompose, ScenePicture) {
    TestTerminal tt;
    Terminal& t = tt.t;
    ChangeCells(t, CellChoice{.font = MakeTerminalFont(9)});
    ASSERT_EQ(t.gfx.Width(), 640);

    tt.Feed("Vexlume graphics layer: lines, arcs, fills and scrolls over the text.\r\n");
    for (int row = 2; row <= 24; ++row)
        tt.Feed("\x1b[" + std::to_string(30 + row % 7 + 1) + "m" + std::to_string(row) +
                " The quick brown fox jumps over the lazy dog. 0123456789 ABCDEF\r" + (row < 24 ? "\n" : ""));
    tt.Feed(
        // A red diamond, filled yellow inside a yellow outline of its own.
        "\x10INK 255,255,0,1\r\x10MOVETO 120,30\r\x10"
        "DRAWTO 200,110\r\x10"
        "DRAWTO 120,190\r"
        "\x10"
        "DRAWTO 40,110\r\x10"
        "DRAWTO 120,30\r\x10"
        "FILL 120,110\r"
        // Circles: a full one, filled blue; a wide green arc, clockwise 0 to 270.
        "\x10INK 0,128,255,1\r\x10"
        "ARC 250,40,390,180,0,0\r\x10"
        "FILL 320,110\r"
        "\x10INK 0,255,0,7\r\x10"
        "ARC 420,30,600,210,0,270\r"
        // Lines fanning out, one pixel and wider.
        "\x10INK 255,0,255,0\r");
    for (int i = 0; i <= 8; ++i)
        tt.Feed("\x10LINE 20,270," + std::to_string(20 + i * 70) + "," + std::to_string(200 + (i % 2) * 30) + "\r");
    tt.Feed(
        "\x10INK 255,128,0,5\r\x10LINE 440,250,620,270\r\x10INK 255,0,0,1\r\x10PLOT 630,280\r"
        // An ellipse, then a band of it scrolled right by 30.
        "\x10INK 255,255,255,3\r\x10"
        "ARC 440,230,600,280,90,0\r\x10SCROLL 440,255,639,287,30,0\r");
    EXPECT_TRUE(t.gfx.Visible);
    int commands = 0;
    for (const std::string& line : tt.trace.lines)
        if (line.find("<DLE>") != std::string::npos) {
            ++commands;
            EXPECT_NE(line.find("PASS"), std::string::npos) << line;
        }
    EXPECT_EQ(commands, 29);

    QImage shot = ComposeLayers(t.text.Sync(t.screen.ScreenText), t.gfx);
    EXPECT_EQ(shot.size(), QSize(640, 288));
    EXPECT_EQ(shot.pixel(120, 110), 0xFFFFFF00u) << "inside the filled diamond";
    EXPECT_EQ(shot.pixel(320, 110), 0xFF0080FFu) << "inside the filled circle";
    EXPECT_EQ(shot.pixel(510, 30), 0xFF00FF00u) << "top of the wide arc";
    // Where the layer is black the text shows: the first row's glyphs.
    QImage text = t.text.Sync(t.screen.ScreenText);
    int textPixels = 0;
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < 12; ++y)
            textPixels += shot.pixel(x, y) == text.pixel(x, y) && text.pixel(x, y) != 0xFF000000u;
    EXPECT_GT(textPixels, 100);

    if (const char* path = std::getenv("GFX_SHOT_PNG")) {
        EXPECT_TRUE(shot.save(path)) << path;
    }
}

}  // namespace
}  // namespace vex::test

/*
 * Builds each demo screen as one string and keeps no state, so the same arguments give the same
 * bytes. The text screens mix escape sequences with CP437 bytes and count visible columns by hand
 * to stay aligned. The picture is made of graphics commands: BoxFor derives the frame from the
 * layer's size, and each part takes its coordinates from that frame. Each part also sets its own
 * INK before it draws, so none depends on the pen another left behind.
 */
#include "app/demo/board_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/demo/dle_command.h"

namespace vex::demo {

namespace {

// The CP437 line and shade characters.
namespace cp437 {
constexpr char kH = '\xC4', kV = '\xB3', kTL = '\xDA', kTR = '\xBF', kBL = '\xC0', kBR = '\xD9';
// The joints where inner lines meet the top, bottom, left and right edges, then the crossing in
// the middle.
constexpr char kT = '\xC2', kB = '\xC1', kL = '\xC3', kR = '\xB4', kX = '\xC5';
constexpr char kDH = '\xCD', kDV = '\xBA', kDTL = '\xC9', kDTR = '\xBB', kDBL = '\xC8', kDBR = '\xBC';
constexpr char kDT = '\xCB', kDB = '\xCA', kDL = '\xCC', kDR = '\xB9', kDX = '\xCE';
constexpr char kLight = '\xB0', kMedium = '\xB1', kDark = '\xB2', kFull = '\xDB';
}  // namespace cp437

// n must not be negative: the cast would turn it into a huge length.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// A row of a three-cell box: left end, cell fill, joint, right end.
std::string BoxRow(char left, char fill, char joint, char right) {
    std::string s(1, left);
    for (int cell = 0; cell < 3; ++cell) {
        s += Repeat(fill, 5);
        // The joint goes between cells and the right end after the last one, so a row is 1 + 3 *
        // (5 + 1) = 19 characters wide.
        s += cell < 2 ? joint : right;
    }
    return s;
}

std::string BoxText(char v, const char* a, const char* b, const char* c) {
    std::string s(1, v);
    for (const char* t : {a, b, c}) {
        char cell[8];
        // One space, three padded characters and one space make the five columns that BoxRow
        // fills. A text longer than three would push the border out of line.
        std::snprintf(cell, sizeof cell, " %-3s ", t);
        s += cell;
        s += v;
    }
    return s;
}

}  // namespace

std::string Greeting() {
    return "\x1b[0m\x1b[2J\x1b[H"
           "\x1b[1;36mVexlume demo board\x1b[0m - a simulated BASIC-like board at the far end\r\n"
           "of a pseudo-terminal. Everything on this screen came through the serial line.\r\n"
           "Type HELP and press Enter for the demos.\r\n\r\n";
}

std::string ColourChart() {
    std::string s = "COLOURS: ESC[3x;4xm, each as bright text and dim (ESC[2m) text\r\n   ";
    char buf[64];
    for (int fg = 0; fg < 8; ++fg) {
        // Seven columns per colour, the visible width of " Ab" and " ab " below; the three spaces
        // before the first heading match the width of the "4n " row label.
        std::snprintf(buf, sizeof buf, "  3%d   ", fg);
        s += buf;
    }
    s += "\r\n";
    for (int bg = 0; bg < 8; ++bg) {
        std::snprintf(buf, sizeof buf, "\x1b[0m4%d ", bg);
        s += buf;
        for (int fg = 0; fg < 8; ++fg) {
            // The leading 0 removes the dim attribute left by the cell before, so "Ab" shows in
            // full brightness.
            std::snprintf(buf, sizeof buf, "\x1b[0;3%d;4%dm Ab\x1b[2m ab ", fg, bg);
            s += buf;
        }
        s += "\x1b[0m\r\n";
    }
    // In the last line ESC[39m gives back only the foreground and ESC[49m only the background,
    // which is why the blue stays for the middle text.
    s += "\x1b[0mnormal \x1b[1mbold\x1b[0m \x1b[4munderline\x1b[0m \x1b[1;4mbold+underline\x1b[0m "
         "\x1b[2mdim\x1b[0m \x1b[7mreverse\x1b[0m \x1b[7;32mreverse green\x1b[0m\r\n"
         "\x1b[33;44m yellow on blue \x1b[39m default on blue \x1b[49m default on default\x1b[0m\r\n";
    return s;
}

std::string BoxChart() {
    using namespace cp437;
    const std::string gap = "   ";
    const std::string single[] = {
        BoxRow(kTL, kH, kT, kTR),   BoxText(kV, "A", "B", "C"), BoxRow(kL, kH, kX, kR),
        BoxText(kV, "1", "2", "3"), BoxRow(kBL, kH, kB, kBR),
    };
    const std::string dbl[] = {
        BoxRow(kDTL, kDH, kDT, kDTR), BoxText(kDV, "D", "E", "F"),  BoxRow(kDL, kDH, kDX, kDR),
        BoxText(kDV, "4", "5", "6"),  BoxRow(kDBL, kDH, kDB, kDBR),
    };
    // One shade for each of the five box rows; the loop below indexes all three arrays together.
    const char shades[] = {kLight, kMedium, kDark, kFull, kDark};
    std::string s = "BOXES: code page 437 line characters (bytes 0xB0 to 0xDF)\r\n";
    for (int row = 0; row < 5; ++row) {
        s += "\x1b[36m" + single[row] + "\x1b[0m" + gap + "\x1b[33m" + dbl[row] + "\x1b[0m" + gap;
        s += Repeat(shades[row], 8) + "\r\n";
    }
    return s;
}

std::string FloodLine(uint32_t n) {
    char buf[128];
    const int colour = 1 + static_cast<int>(n % 7);
    int len = std::snprintf(buf, sizeof buf, "\x1b[3%dm%07u ", colour, static_cast<unsigned>(n % 10000000));
    for (int i = 0; i < 70; ++i) buf[len++] = static_cast<char>('!' + (n + static_cast<uint32_t>(i)) % 94);
    buf[len++] = '\r';
    buf[len++] = '\n';
    // The writes above replaced snprintf's terminating null, so the length has to be passed.
    return std::string(buf, static_cast<size_t>(len));
}

namespace {

// Where the picture's parts go on a w x h layer.
struct PictureBox {
    // w is the width of the whole layer; the other members are the pixel coordinates of the frame
    // and its middle height.
    int w;
    int top, bottom, mid;
    int left, right;
};

PictureBox BoxFor(int w, int h) {
    // The height of one of 24 text rows, at least 1 so that a very low layer does not collapse the
    // frame to nothing. For 640 x 480 it is 20, which puts top at 40, bottom at 420, mid at 230
    // and right at 635.
    const int ch = h / 24 > 0 ? h / 24 : 1;
    const int top = 2 * ch, bottom = 21 * ch;
    return PictureBox{w, top, bottom, (top + bottom) / 2, 4, w - 5};
}

// The frame, as one pen path.
std::string Frame(const PictureBox& b) {
    std::string s = Gfx("INK", {0, 120, 255, 1});
    // Each DRAWTO goes on from where the last one ended, so the order of the corners matters; the
    // fifth point closes the frame.
    s += Gfx("MOVETO", {b.left, b.top});
    s += Gfx("DRAWTO", {b.right, b.top});
    s += Gfx("DRAWTO", {b.right, b.bottom});
    s += Gfx("DRAWTO", {b.left, b.bottom});
    s += Gfx("DRAWTO", {b.left, b.top});
    return s;
}

// A fan of lines in the colours of a rainbow.
std::string RainbowFan(const PictureBox& b) {
    std::string s;
    const int fanWidth = b.w / 2 - 24;
    for (int k = 0; k < 12; ++k) {
        const double hue = k / 12.0 * 6.0;
        auto channel = [hue](double offset) {
            double x = std::fmod(hue + offset, 6.0);
            // Over a circle of 6 a channel rises from 0 to 1, stays full until 3, falls until 4
            // and is then off. The three offsets shift this curve, so k = 0 is green, k = 4 blue
            // and k = 8 red.
            double v = x < 1 ? x : x < 3 ? 1 : x < 4 ? 4 - x : 0;
            return static_cast<int>(v * 255);
        };
        s += Gfx("INK", {channel(4), channel(2), channel(0), 1});
        // Multiplying before dividing by 11 keeps the steps even and lets the last line reach the
        // full fanWidth.
        s += Gfx("LINE", {b.left + 8, b.bottom - 8, b.left + 8 + fanWidth * k / 11, b.top + 8});
    }
    return s;
}

// Rings of growing width, and a disc filled inside its own outline.
std::string RingsAndDisc(const PictureBox& b) {
    std::string s;
    const int ringX = b.w * 13 / 16;
    // The smaller limit wins, so the rings fit both the height and the right-hand part. At 640 x
    // 480 that is min(180, 112) = 112, and the rings reach from x = 408 to 632, inside the frame.
    const int r = std::min((b.bottom - b.top) / 2 - 10, b.w * 3 / 16 - 8);
    for (int i = 0; i < 3; ++i) {
        // With r = 112 the radii are 112, 84 and 56; the disc of radius 37 below fits inside the
        // smallest.
        const int ri = r - i * r / 4;
        s += Gfx("INK", {255, 200 - 60 * i, 0, i + 1});
        s += Gfx("ARC", {ringX - ri, b.mid - ri, ringX + ri, b.mid + ri, 0, 0});
    }
    const int disc = r / 3;
    s += Gfx("INK", {0, 200, 0, 1});
    s += Gfx("ARC", {ringX - disc, b.mid - disc, ringX + disc, b.mid + disc, 0, 0});
    // The fill starts at the centre and relies on the closed outline, so it has to come after the
    // ARC.
    s += Gfx("FILL", {ringX, b.mid});
    return s;
}

// Arcs run clockwise from the first direction to the second: a quarter
// above, three quarters below, a cross moved by scrolling between them.
std::string ArcsAndScrolledCross(const PictureBox& b) {
    // This column lies between the fan and the rings: at 640 x 480 it covers x = 328 to 400, while
    // the fan ends at 308 and the rings begin at 408.
    const int arcX = b.w / 2 + 8, arcR = b.w / 16 - 4;
    std::string s = Gfx("INK", {255, 0, 255, 3});
    s += Gfx("ARC", {arcX, b.top + 12, arcX + 2 * arcR, b.top + 12 + 2 * arcR, 0, 90});
    s += Gfx("INK", {0, 255, 255, 1});
    s += Gfx("ARC", {arcX, b.bottom - 12 - 2 * arcR, arcX + 2 * arcR, b.bottom - 12, 90, 0});
    // The band holds the cross, its wide pen included, before and after.
    const int bandTop = b.top + 16 + 2 * arcR, box = arcR - 8;
    s += Gfx("INK", {255, 0, 0, 2});
    s += Gfx("LINE", {arcX + 4, bandTop + 4, arcX + 4 + box, bandTop + 4 + box});
    s += Gfx("LINE", {arcX + 4 + box, bandTop + 4, arcX + 4, bandTop + 4 + box});
    // In the same example the cross spans x = 332 to 360 and moves by 36 to end at 396, still
    // inside the band.
    s += Gfx("SCROLL", {arcX, bandTop, arcX + 2 * arcR, bandTop + box + 8, arcR, 0});
    return s;
}

// A dotted wave across the bottom, plotted in the one-letter form.
std::string DottedWave(const PictureBox& b) {
    std::string s = Gfx("INK", {255, 255, 255, 1});
    for (int x = b.left + 4; x < b.right - 4; x += 4) {
        const int y = b.bottom - 24 + static_cast<int>(std::lround(10 * std::sin(x * 6.2832 / 160)));
        s += Gfx("P", {x, y});
    }
    return s;
}

}  // namespace

std::string Picture(int w, int h) {
    const PictureBox b = BoxFor(w, h);
    char caption[160];
    std::snprintf(caption, sizeof caption,
                  "\x1b[0m\x1b[2J\x1b[HDRAW: every graphics command on the %d x %d pixel layer\r\n", w, h);
    std::string s = caption;
    // Has to come before the parts, or it would wipe them; the escape codes in the caption clear
    // only the text screen.
    s += Gfx("CLEAR", {0, 0, w, h});
    s += Frame(b);
    s += RainbowFan(b);
    s += RingsAndDisc(b);
    s += ArcsAndScrolledCross(b);
    s += DottedWave(b);
    // Back to the pen a freshly reset terminal has.
    s += Gfx("INK", {255, 0, 0, 1});
    // Two lines from row 22 leave the cursor on row 24, where the board's next text appears.
    s += "\x1b[22;1HLINE fan, ARC rings, FILL disc, PLOT wave, SCROLL moved the cross;\r\n"
         "the frame is MOVETO and DRAWTO. Any command clears the layer, Alt+C at once.\r\n";
    return s;
}

}  // namespace vex::demo

#include "fonts/terminal_font.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/terminal_types.h"
#include "fonts/psf_font.h"
#include "fonts/qt_cell_font.h"
#include "base/code_pages.h"

namespace vex {
namespace {

constexpr const char* kTerminalFontName = "Terminal";

struct TerminalSize {
    int PointSize;
    CellSize Cell;
    const char* Regular;  // console font file stem, without the family prefix
    const char* Bold;     // nullptr: bold is drawn by doubling the strokes
};

// Terminus is the crispest console face at these heights: 6 x 12 fits the
// 8 x 12 cell with a pixel to spare on each side; 8 x 16 sits centred in the
// wide 12 x 16 cell; 10 x 18 fills its cell exactly.
constexpr TerminalSize kSizes[] = {
    {9, {8, 12}, "Terminus12x6", nullptr},
    {12, {12, 16}, "Terminus16", "TerminusBold16"},
    {14, {10, 18}, "Terminus18x10", "TerminusBold18x10"},
};

// The console fonts hold 512 glyphs each and map what they leave out to a
// look-alike: Uni2 draws ║ as │, ╔ as ┌ and ▲ as ↑. FullGreek has real glyphs
// for all of code page 437 but a few Latin letters, which Uni2 supplies.
constexpr const char* kFamilies[] = {"FullGreek-", "Uni2-"};

// Stand-ins for the two code page 437 arrows no console font has.
constexpr std::array<std::pair<char32_t, char32_t>, 2> kSubstitutes = {{
    {0x25BA, 0x25B6},  // ► black right-pointing pointer -> triangle
    {0x25C4, 0x25C0},  // ◄ black left-pointing pointer -> triangle
}};

// One character's picture before it is fitted into the cell.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Px;
    bool Bold = false;  // already drawn bold
};

// Finds the picture of code point u; bold asks for the bold face if there is one.
using Lookup = std::function<bool(char32_t u, bool bold, Picture& out)>;

bool FromPsf(const std::vector<PsfFont>& chain, char32_t u, Picture& out) {
    for (const PsfFont& f : chain) {
        int index = f.GlyphIndex(u);
        if (index < 0) continue;
        out.Width = f.Width();
        out.Height = f.Height();
        out.Px.assign(size_t(out.Width) * out.Height, 0);
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                if (f.Pixel(index, x, y)) out.Px[size_t(y) * out.Width + x] = 255;
        return true;
    }
    return false;
}

bool IsBoxOrBlock(char32_t u) { return u >= 0x2500 && u <= 0x259F; }
bool IsBlockElement(char32_t u) { return u >= 0x2580 && u <= 0x259F; }

class CellMask {
public:
    CellMask(uint8_t* px, int w, int h) : px_(px), w_(w), h_(h) {}
    uint8_t& At(int x, int y) { return px_[size_t(y) * w_ + x]; }
    int W() const { return w_; }
    int H() const { return h_; }

private:
    uint8_t* px_;
    int w_, h_;
};

// Block elements are geometry, not lettering: drawn to the cell's own edges
// so that runs of them form solid areas and even shades.
void DrawBlock(char32_t u, CellMask& m) {
    const int w = m.W(), h = m.H();
    auto eighthsH = [&](int n) { return (h * n + 4) / 8; };
    auto eighthsW = [&](int n) { return (w * n + 4) / 8; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool on = false;
            bool upper = y < h / 2, left = x < w / 2;
            int quadrant = (upper ? 0 : 2) + (left ? 0 : 1);  // UL 0, UR 1, LL 2, LR 3
            static constexpr uint8_t kQuadrants[10] = {0b0100, 0b1000, 0b0001, 0b1101, 0b1001,
                                                       0b0111, 0b1011, 0b0010, 0b0110, 0b1110};
            if (u == 0x2580)
                on = upper;
            else if (u >= 0x2581 && u <= 0x2588)
                on = y >= h - eighthsH(int(u - 0x2580));
            else if (u >= 0x2589 && u <= 0x258F)
                on = x < eighthsW(int(0x2590 - u));
            else if (u == 0x2590)
                on = !left;
            else if (u == 0x2591)
                on = x % 2 == 0 && y % 2 == 0;
            else if (u == 0x2592)
                on = (x + y) % 2 == 0;
            else if (u == 0x2593)
                on = !(x % 2 == 1 && y % 2 == 1);
            else if (u == 0x2594)
                on = y < eighthsH(1);
            else if (u == 0x2595)
                on = x >= w - eighthsW(1);
            else
                on = (kQuadrants[u - 0x2596] >> quadrant) & 1;
            m.At(x, y) = on ? 255 : 0;
        }
    }
}

// Centres the picture in the cell (an odd spare pixel goes right or below).
// Box-drawing strokes that reach the picture's edge are carried on to the
// cell's edge, so lines join across cells.
void Place(const Picture& pic, bool joinEdges, CellMask& m) {
    const int ox = (m.W() - pic.Width) / 2, oy = (m.H() - pic.Height) / 2;
    for (int y = 0; y < m.H(); ++y) {
        for (int x = 0; x < m.W(); ++x) {
            int sx = x - ox, sy = y - oy;
            if (joinEdges) {
                sx = std::clamp(sx, 0, pic.Width - 1);
                sy = std::clamp(sy, 0, pic.Height - 1);
            }
            bool inside = sx >= 0 && sx < pic.Width && sy >= 0 && sy < pic.Height;
            m.At(x, y) = inside ? pic.Px[size_t(sy) * pic.Width + sx] : 0;
        }
    }
}

// Synthetic bold: every stroke doubled one pixel to the right, except where
// that would close a one-pixel gap between two strokes (the narrow face has
// many: 'm', 'w', '#'), which would turn the letter into a blot.
void Embolden(CellMask& m) {
    std::vector<uint8_t> row(size_t(m.W()));
    for (int y = 0; y < m.H(); ++y) {
        for (int x = 0; x < m.W(); ++x) row[x] = m.At(x, y);
        for (int x = 1; x < m.W(); ++x) {
            bool gap = x + 1 < m.W() && row[x] < 128 && row[x + 1] >= 128;
            if (!gap) m.At(x, y) = std::max(row[x], row[x - 1]);
        }
    }
}

// What a code without a picture shows: a hollow box, as a TrueType font shows
// its missing glyph. (Terminus' own replacement mark is a diamond, which would
// pass for the card suit ♦.)
void DrawMissingBox(CellMask& m) {
    const int left = 1, right = m.W() - 2, top = m.H() / 6, bottom = m.H() - 1 - m.H() / 6;
    for (int y = 0; y < m.H(); ++y)
        for (int x = 0; x < m.W(); ++x) {
            bool inside = x >= left && x <= right && y >= top && y <= bottom;
            m.At(x, y) = inside && (x == left || x == right || y == top || y == bottom) ? 255 : 0;
        }
}

class TerminalFont final : public CellFont {
public:
    TerminalFont(int pointSize, uint8_t charset, CellSize cell)
        : pointSize_(pointSize),
          charset_(charset),
          cell_(cell),
          masks_(size_t(glyphs_.size()) * cell.Width * cell.Height, 0) {
        for (size_t i = 0; i < glyphs_.size(); ++i)
            glyphs_[i] = Glyph{cell.Width, cell.Height, &masks_[i * cell.Width * cell.Height]};
    }

    std::string Name() const override { return kTerminalFontName; }
    int PointSize() const override { return pointSize_; }
    uint8_t Charset() const override { return charset_; }
    int Height() const override { return cell_.Height; }
    const Glyph& GlyphFor(uint8_t ch, uint8_t style) override { return glyphs_[(style & 3) * 256 + ch]; }

    void Build(const Lookup& lookup) {
        const int underlineRow = UnderlineRow(lookup);
        for (int style = 0; style < 4; ++style) {
            for (int ch = 0; ch < 256; ++ch) {
                CellMask m(const_cast<uint8_t*>(glyphs_[style * 256 + ch].coverage), cell_.Width, cell_.Height);
                BuildCell(ByteToUnicode(uint8_t(ch), charset_), style & kStyleBold, lookup, m);
                if (style & kStyleUnderline)
                    for (int x = 0; x < cell_.Width; ++x) m.At(x, underlineRow) = 255;
            }
        }
    }

private:
    static void BuildCell(char32_t u, bool bold, const Lookup& lookup, CellMask& m) {
        if (u == 0) u = ' ';
        if (IsBlockElement(u)) {
            DrawBlock(u, m);
            return;
        }
        Picture pic;
        bool found = lookup(u, bold, pic);
        for (auto [from, to] : kSubstitutes)
            if (!found && u == from) found = lookup(to, bold, pic);
        if (!found || pic.Width <= 0 || pic.Height <= 0) {
            if (u == ' ' || u == 0xA0)
                std::fill_n(&m.At(0, 0), size_t(m.W()) * m.H(), 0);
            else
                DrawMissingBox(m);
            return;
        }
        Place(pic, IsBoxOrBlock(u), m);
        if (bold && !pic.Bold) Embolden(m);
    }

    // Where the face puts its low line '_', which is also the text cursor.
    int UnderlineRow(const Lookup& lookup) const {
        std::vector<uint8_t> px(size_t(cell_.Width) * cell_.Height);
        CellMask m(px.data(), cell_.Width, cell_.Height);
        BuildCell('_', false, lookup, m);
        for (int y = cell_.Height - 1; y >= cell_.Height / 2; --y)
            for (int x = 0; x < cell_.Width; ++x)
                if (m.At(x, y)) return y;
        return cell_.Height - 2;
    }

    int pointSize_;
    uint8_t charset_;
    CellSize cell_;
    std::array<Glyph, 1024> glyphs_{};
    std::vector<uint8_t> masks_;
};

std::vector<PsfFont> LoadChain(const std::string& dir, const char* stem) {
    std::vector<PsfFont> chain;
    if (!stem) return chain;
    for (const char* family : kFamilies)
        if (auto f = PsfFont::Load(dir + "/" + family + stem + ".psf.gz")) chain.push_back(std::move(*f));
    return chain;
}

// A monospaced system font at the largest pixel size whose cell fits.
QFont FittedSystemFont(CellSize cell) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    for (int px = cell.Height; px >= 4; --px) {
        font.setPixelSize(px);
        QFontMetrics fm(font);
        if (fm.height() <= cell.Height && fm.horizontalAdvance(QLatin1Char('W')) <= cell.Width) break;
    }
    return font;
}

}  // namespace

CellSize TerminalCellSize(int pointSize) {
    const TerminalSize* best = &kSizes[0];
    for (const TerminalSize& s : kSizes)
        if (std::abs(int64_t(pointSize) - s.PointSize) < std::abs(int64_t(pointSize) - best->PointSize)) best = &s;
    return best->Cell;
}

std::shared_ptr<CellFont> MakeTerminalFont(int pointSize, uint8_t charset) {
    return MakeTerminalFontFrom(VEXLUME_FONT_DIR, pointSize, charset);
}

std::shared_ptr<CellFont> MakeTerminalFontFrom(const std::string& fontDir, int pointSize, uint8_t charset) {
    const CellSize cell = TerminalCellSize(pointSize);
    const TerminalSize* size = &kSizes[0];
    for (const TerminalSize& s : kSizes)
        if (s.Cell.Width == cell.Width && s.Cell.Height == cell.Height) size = &s;

    auto font = std::make_shared<TerminalFont>(pointSize, charset, cell);
    std::vector<PsfFont> regular = LoadChain(fontDir, size->Regular);
    if (!regular.empty()) {
        std::vector<PsfFont> bold = LoadChain(fontDir, size->Bold);
        font->Build([&](char32_t u, bool wantBold, Picture& out) {
            if (wantBold && FromPsf(bold, u, out)) {
                out.Bold = true;
                return true;
            }
            out.Bold = false;
            return FromPsf(regular, u, out);
        });
        return font;
    }

    if (!QGuiApplication::instance()) {
        font->Build([](char32_t, bool, Picture&) { return false; });
        return font;
    }
    // Without the console fonts: a system face fitted into the same cells.
    const QFont base = FittedSystemFont(cell);
    QFont heavy = base;
    heavy.setBold(true);
    font->Build([&](char32_t u, bool wantBold, Picture& out) {
        const QFont& f = wantBold ? heavy : base;
        QFontMetrics fm(f);
        if (u > 0xFFFF || !fm.inFontUcs4(u)) return false;
        const QString text{QChar(char16_t(u))};
        // Drawn over the full cell height: the face puts its low line just
        // below its own height.
        out.Width = std::max(fm.horizontalAdvance(text), 1);
        out.Height = cell.Height;
        out.Px =
            QtCellFont::DrawCoverage(f, text, out.Width, out.Height, fm.ascent() + (cell.Height - fm.height()) / 2);
        out.Bold = wantBold;
        return true;
    });
    return font;
}

}  // namespace vex

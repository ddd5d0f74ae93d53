// The three controls of the screen area, bottom to top: the text layer
// (Image1), the graphics layer drawn over it with black transparent (Image2)
// and the cursor block (Cursor). They paint the terminal's own bitmaps,
// scaled by the window's zoom with whole pixels (nearest neighbour), and
// take no mouse input, so presses reach the main window. GUI thread.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace vex {

class Terminal;

// Qt's raster engine hands a fill or a copy of more than about 96 rows to
// its thread pool, a hand-off per paint that costs more than the copy and
// keeps the pool's threads alive; bands this high are copied in place.
constexpr int kPaintBandRows = 64;
// Calls paint for r cut into bands of kPaintBandRows rows, top to bottom.
void ForEachBand(const QRect& r, const std::function<void(const QRect&)>& paint);

class TextLayerView final : public QWidget {
public:
    TextLayerView(Terminal& t, QWidget* parent);
    // Brings the text layer's pixels up to date and repaints the rows that
    // changed; sizes itself to the bitmap at the zoom.
    void Refresh();
    void SetZoom(int zoom);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Terminal& t_;
    int zoom_ = 1;
};

class GfxLayerView final : public QWidget {
public:
    GfxLayerView(const Terminal& t, QWidget* parent);
    // Follows the layer's visibility and repaints when its pixels changed.
    void Refresh();
    void SetZoom(int zoom);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const Terminal& t_;
    int64_t shownKey_ = 0;
    int zoom_ = 1;
};

// A solid red block one cell in size.
class CursorBlock final : public QWidget {
public:
    explicit CursorBlock(QWidget* parent);
};

}  // namespace vex

// The main window's layout at a zoom: the zoom chosen (1..3, or fit) and the
// scale in use, the window's size for it, where the layer views, the text
// views, the hint and the cursor block stand, and what the window's screen
// has room for (the available area less the window manager's frame, the
// largest zoom that fits, the last normal size that fitted, where leaving
// "fit" returns). The views stay the window's children. GUI thread.
#pragma once

#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/window/ui/status_labels.h"
#include "session/setup/zoom.h"

namespace vex {

class CursorBlock;
class FirstWindowHint;
class GfxLayerView;
class ScrollbackView;
class SelectView;
class Terminal;
class TextLayerView;

// The window's views the layout places.
struct ZoomViews {
    TextLayerView* text;
    GfxLayerView* gfx;
    SelectView* select;
    ScrollbackView* scrollback;
    FirstWindowHint* hint;
    CursorBlock* cursor;
};

class ZoomLayout {
public:
    // The screen starts 2 pixels below the status row's labels.
    static constexpr int kScreenTop = StatusLabels::kHeight + 2;
    // The status row ends at Label8's right edge.
    static constexpr int kStatusRowWidth = 574 + 49;

    // placed: the window follows a new placement (refresh: the layers'
    // pixels too), its cursor block first of all.
    ZoomLayout(QWidget& window, const Terminal& t, ZoomViews views, std::function<void(bool refresh)> placed);

    // The saved choice, before the window is first laid out.
    void Restore(int choice) { choice_ = choice; }
    int Choice() const { return choice_; }
    // Screen pixels per layer pixel as the window shows them now.
    int Scale() const { return scale_; }

    // The window's size and every view's place for the layers' size now.
    void Fit();
    // A zoom choice (1..3, or kZoomFit) for this run.
    void SetZoom(int choice);
    // The start's zoom (the command line's, else the saved one): one too
    // large for the screen becomes the largest that fits, said on standard
    // error, and is checked again once the window manager's frame is known.
    void Start(std::optional<int> asked);
    // The window moved: its frame may be known now.
    void Moved();
    void Resized();
    // After a font change: a fixed zoom the screen no longer holds drops.
    void CellsChanged();
    // The scrollback opens or closes: the window makes room for its bar.
    void ScrollbackShown(bool open);
    // The scrollback's page and bar in the window as it is now.
    void PlaceScrollback();
    // The largest fixed zoom whose window, frame and all, fits the
    // available area of the window's screen.
    int LargestZoom() const;

private:
    // The zoom fit mode finds for the window's size now.
    void ApplyFitZoom();
    // The room the window's screen has for its inside.
    QSize Room() const;
    bool FitsScreen(const QSize& windowSize) const;
    // Neither maximised nor full screen: a size the user or a zoom chose.
    bool NormalState() const;
    void RememberFittedSize();
    QSize LastFittedSize() const;  // 1x's window before any fitted
    // The window's width at a fixed zoom: the screen's, and the scrollback's
    // scroll bar beside it while that is open.
    int FixedZoomWidth() const;
    void PlaceLayers();
    // A zoom choice as this screen can show it, with the cells as they are.
    FittedZoom FittedToScreen(int choice) const;
    // The start's zoom as this screen can show it.
    void ShowStartZoom();

    QWidget& window_;
    const Terminal& t_;
    ZoomViews views_;
    std::function<void(bool refresh)> placed_;
    int choice_ = 1;  // 1..3, or kZoomFit
    int scale_ = 1;
    QSize lastFitted_;             // the last normal size that fitted the screen: where leaving "fit" returns
    bool scrollbackOpen_ = false;  // the window makes room for the scrollback's bar
    int startAsked_ = 1;           // the zoom the command line or the settings asked for
    bool startChecked_ = true;     // it was weighed with the window manager's frame known
};

}  // namespace vex

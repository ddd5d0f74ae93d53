#include "app/window/ui/zoom_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "app/window/ui/first_window_hint.h"
#include "app/window/ui/layer_views.h"
#include "app/window/ui/scrollback_view.h"
#include "app/window/ui/select_view.h"
#include "model/terminal.h"

namespace vex {

ZoomLayout::ZoomLayout(QWidget& window, const Terminal& t, ZoomViews views, std::function<void(bool refresh)> placed)
    : window_(window), t_(t), views_(views), placed_(std::move(placed)) {}

void ZoomLayout::Fit() {
    const QSize layer = t_.text.Image().size();
    if (choice_ == kZoomFit) {
        // Room for the scrollback's bar beside a 1x page.
        window_.setMinimumSize(std::max(layer.width() + views_.scrollback->BarWidth(), kStatusRowWidth),
                               kScreenTop + layer.height());
        window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        scale_ = FitZoom(window_.width(), window_.height(), layer.width(), layer.height(), kStatusRowWidth, kScreenTop);
    } else {
        scale_ = choice_;
        window_.setFixedSize(FixedZoomWidth(), kScreenTop + layer.height() * scale_);
    }
    PlaceLayers();
    placed_(true);
}

int ZoomLayout::FixedZoomWidth() const {
    const int layerWidth = t_.text.Image().width();
    int w = std::max(layerWidth * scale_, kStatusRowWidth);
    if (scrollbackOpen_) {
        const int bar = views_.scrollback->BarWidth();
        const int room = std::max(Room().width(), w);
        w = std::max(w, std::min(room, layerWidth * ScrollbackZoom(room, layerWidth, bar, scale_) + bar));
    }
    return w;
}

void ZoomLayout::PlaceLayers() {
    const QSize scaled = t_.text.Image().size() * scale_;
    // A fitted screen stands in the middle of what the window has to spare.
    const int left = choice_ == kZoomFit ? std::max(0, (window_.width() - scaled.width()) / 2) : 0;
    views_.text->SetZoom(scale_);
    views_.gfx->SetZoom(scale_);
    views_.select->SetZoom(scale_);
    for (QWidget* w :
         {static_cast<QWidget*>(views_.text), static_cast<QWidget*>(views_.gfx), static_cast<QWidget*>(views_.select)})
        w->move(left, kScreenTop);
    PlaceScrollback();
    views_.hint->setGeometry(left, kScreenTop, scaled.width(), scaled.height());
    views_.cursor->resize(t_.cell.Width * scale_, t_.cell.Height * scale_);
}

// The scrollback's page keeps the screen's zoom while its bar fits beside
// it in the window, else the next smaller one.
void ZoomLayout::PlaceScrollback() {
    const int layerWidth = t_.text.Image().width();
    // A shown window takes a fixed size when the window system says so:
    // the view is laid out for it at once, not for the width it had.
    const int w = choice_ == kZoomFit ? window_.width() : FixedZoomWidth();
    views_.scrollback->Place(QRect(0, kScreenTop, w, window_.height() - kScreenTop),
                             ScrollbackZoom(w, layerWidth, views_.scrollback->BarWidth(), scale_), choice_ == kZoomFit);
}

void ZoomLayout::SetZoom(int choice) {
    if (choice < kZoomFit || choice > kMaxZoom) return;
    RememberFittedSize();
    const bool wasFit = choice_ == kZoomFit;
    choice_ = choice;
    if (wasFit && choice != kZoomFit && window_.isMaximized()) window_.showNormal();
    Fit();
    if (choice == kZoomFit && window_.isVisible() && !wasFit) {
        // The size un-maximising returns to: never one larger than the screen.
        if (!FitsScreen(window_.size())) window_.resize(LastFittedSize());
        window_.showMaximized();
    }
}

QSize ZoomLayout::Room() const {
    const QScreen* s = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (!s) return {};
    const QWindow* w = window_.windowHandle();
    const QMargins frame = w ? w->frameMargins() : QMargins();
    return s->availableGeometry().size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

bool ZoomLayout::FitsScreen(const QSize& windowSize) const {
    const QSize room = Room();
    return windowSize.width() <= room.width() && windowSize.height() <= room.height();
}

int ZoomLayout::LargestZoom() const {
    const QSize layer = t_.text.Image().size();
    const QSize room = Room();
    return LargestFittingZoom(room.width(), room.height(), layer.width(), layer.height(), kStatusRowWidth, kScreenTop);
}

void ZoomLayout::Start(std::optional<int> asked) {
    startAsked_ = asked ? *asked : choice_;
    // Until the window manager has framed the window its frame is unknown:
    // the choice is made without it, and again once it is known.
    startChecked_ = window_.windowHandle() && !window_.windowHandle()->frameMargins().isNull();
    ShowStartZoom();
}

FittedZoom ZoomLayout::FittedToScreen(int choice) const {
    const QScreen* s = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    const QSize available = s ? s->availableGeometry().size() : QSize();
    return FitZoomChoice(choice, LargestZoom(), available.width(), available.height());
}

void ZoomLayout::ShowStartZoom() {
    // Refused for this run only: the saved choice stays for a larger screen.
    const FittedZoom z = FittedToScreen(startAsked_);
    if (z.choice == choice_ && window_.isVisible()) return;
    if (!z.note.empty()) std::fprintf(stderr, "vexlume: %s\n", z.note.c_str());
    SetZoom(z.choice);
}

void ZoomLayout::Moved() {
    if (startChecked_ || !window_.windowHandle() || window_.windowHandle()->frameMargins().isNull()) return;
    startChecked_ = true;
    ShowStartZoom();
}

void ZoomLayout::ApplyFitZoom() {
    const QSize layer = t_.text.Image().size();
    scale_ = FitZoom(window_.width(), window_.height(), layer.width(), layer.height(), kStatusRowWidth, kScreenTop);
    PlaceLayers();
    placed_(false);
    window_.update();
}

void ZoomLayout::Resized() {
    RememberFittedSize();
    // A shown window takes its new size when the window system says so.
    if (choice_ != kZoomFit) PlaceScrollback();
    if (choice_ == kZoomFit) {
        ApplyFitZoom();
        // Un-maximised to a size larger than the screen (one an earlier
        // zoom left): back to the last that fitted.
        if (NormalState() && window_.isVisible() && !FitsScreen(window_.size()))
            QTimer::singleShot(0, &window_, [this] {
                if (choice_ == kZoomFit && NormalState() && !FitsScreen(window_.size()))
                    window_.resize(LastFittedSize());
            });
    }
}

bool ZoomLayout::NormalState() const { return !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)); }

void ZoomLayout::RememberFittedSize() {
    if (NormalState() && window_.isVisible() && FitsScreen(window_.size())) lastFitted_ = window_.size();
}

QSize ZoomLayout::LastFittedSize() const {
    if (lastFitted_.isValid()) return lastFitted_;
    const QSize layer = t_.text.Image().size();
    return {std::max(layer.width(), kStatusRowWidth), kScreenTop + layer.height()};  // 1x's
}

void ZoomLayout::CellsChanged() {
    // Larger cells can make a fixed zoom's window larger than the screen.
    if (const FittedZoom z = FittedToScreen(choice_); !z.note.empty()) {
        std::fprintf(stderr, "vexlume: %s\n", z.note.c_str());
        choice_ = z.choice;
    }
    Fit();
    if (choice_ != kZoomFit) window_.adjustSize();
}

void ZoomLayout::ScrollbackShown(bool open) {
    scrollbackOpen_ = open;
    Fit();
    if (!open) window_.update();
}

}  // namespace vex

/*
 * Builds eight labels from a fixed table of places and keeps them in step with a status view.
 * shown_ is the copy of what the widgets display: the constructor draws from it, and Apply
 * compares each field with it, touches the widget on a difference and then stores the new value.
 * Both set captions and colours through SetCaption and SetColour, so a widget changed by another
 * route would leave shown_ out of step and later updates could be skipped.
 */
#include "app/window/ui/status_labels.h"

#include "app/window/ui/cached_label.h"

#include <QFont>
#include <QFontMetrics>

namespace vex {

namespace {

// Pixels within the window; a null hint means the label gets no tooltip.
struct Placement {
    int left;
    int width;
    bool autoSize;  // the width follows the text
    const char* hint;
};

// Entry i belongs to labels_[i] and shown_.Label[i], so the order here is the labels' order: entry
// 4 is Label5, whose hint Apply reuses as the first line of the online tip.
constexpr std::array<Placement, 8> kPlacements = {{
    {0, 182, true, "last character sent to screen"},
    {196, 35, true, "time since last character received from serial port"},
    {245, 35, true, "time since last keypress"},
    {294, 35, false, "%age of serial ring buffer in use"},
    {336, 70, false, "online/offline status"},
    {413, 70, false, "logging to file status"},
    {490, 70, false, "number of characters queued in paste buffer"},
    {574, 49, true, nullptr},
}};

QColor ToQColor(LabelColour c) {
    switch (c) {
        case LabelColour::Silver: return QColor(192, 192, 192);
        case LabelColour::Aqua: return QColor(0, 255, 255);
        case LabelColour::Yellow: return QColor(255, 255, 0);
        case LabelColour::Red: return QColor(255, 0, 0);
        case LabelColour::Lime: return QColor(0, 255, 0);
        case LabelColour::Default: break;
    }
    // An invalid colour, which SetColour never asks for: it returns early on Default.
    return {};
}

void SetColour(QLabel* label, LabelColour c) {
    // With the fill off the parent's background shows through, so the palette can keep its last
    // colour unused until the next one is set.
    if (c == LabelColour::Default) {
        label->setAutoFillBackground(false);
        return;
    }
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

// A label of fixed size asks its parent for no layout pass when its text
// changes, so a new text costs only the repaint of its own rectangle. The
// auto-size labels change their size only when the text's width changes,
// which in the fixed-pitch font their formats never do.
void SetCaption(CachedLabel* label, const std::string& text, const Placement& place) {
    // One byte becomes one character, and the size is passed so that a zero byte in the text does
    // not end it early.
    label->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    if (!place.autoSize) return;
    // The fixed size set at start pins both minimum and maximum, so a new width needs setFixedSize
    // again; a plain resize would be held to the old one.
    const int width = label->TextWidth();
    if (width != label->width()) label->setFixedSize(width, StatusLabels::kHeight);
}

}  // namespace

StatusLabels::StatusLabels(QWidget* window) : window_(window) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    for (size_t i = 0; i < labels_.size(); ++i) {
        const Placement& place = kPlacements[i];
        const StatusLabel& start = shown_.Label[i];
        CachedLabel* label = new CachedLabel(window);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        // Plain text: no rich-text guess on every change.
        label->setTextFormat(Qt::PlainText);
        // Moves over the labels reach the window, for the mouse cell.
        label->setMouseTracking(true);
        label->setGeometry(place.left, 0, place.width, kHeight);
        label->setFixedSize(place.width, kHeight);
        if (place.hint) label->setToolTip(QString::fromLatin1(place.hint));
        // Comes after the geometry: for an auto-size label the table's width is only a starting
        // value, replaced here by the width of its first text.
        SetCaption(label, start.Caption, place);
        SetColour(label, start.Colour);
        label->setVisible(start.Visible);
        labels_[i] = label;
    }
    window_->setWindowTitle(QString::fromLatin1(shown_.Caption.c_str()));
    window_->setWindowIconText(QString::fromLatin1(shown_.Title.c_str()));
}

// Label numbers start at 1 and the array at 0: Label(8) reads labels_[7], the last. n is not
// checked, so the caller must keep it in 1..8.
QLabel* StatusLabels::Label(int n) const { return labels_[static_cast<size_t>(n - 1)]; }

int StatusLabels::Apply(const StatusView& view) {
    int changes = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        const StatusLabel& want = view.Label[i];
        StatusLabel& have = shown_.Label[i];
        CachedLabel* label = labels_[i];
        // Caption, colour and visibility are compared separately, so a label whose text and colour
        // both differ adds 2 to the count. Storing each value as it is set makes a second call
        // with the same view return 0.
        if (want.Caption != have.Caption) {
            SetCaption(label, want.Caption, kPlacements[i]);
            have.Caption = want.Caption;
            ++changes;
        }
        if (want.Colour != have.Colour) {
            SetColour(label, want.Colour);
            have.Colour = want.Colour;
            ++changes;
        }
        if (want.Visible != have.Visible) {
            label->setVisible(want.Visible);
            have.Visible = want.Visible;
            ++changes;
        }
    }
    if (view.OnlineTip != shown_.OnlineTip) {
        // Under the label's own hint, which stays.
        QString tip = QString::fromLatin1(kPlacements[4].hint);
        // An empty tip leaves the hint alone. The tip is read as UTF-8, unlike the captions, which
        // are Latin-1.
        if (!view.OnlineTip.empty()) tip += QLatin1Char('\n') + QString::fromStdString(view.OnlineTip);
        labels_[4]->setToolTip(tip);
        shown_.OnlineTip = view.OnlineTip;
    }
    if (view.Caption != shown_.Caption) {
        window_->setWindowTitle(QString::fromLatin1(view.Caption.data(), static_cast<qsizetype>(view.Caption.size())));
        shown_.Caption = view.Caption;
        ++changes;
    }
    if (view.Title != shown_.Title) {
        window_->setWindowIconText(QString::fromLatin1(view.Title.data(), static_cast<qsizetype>(view.Title.size())));
        shown_.Title = view.Title;
        ++changes;
    }
    return changes;
}

}  // namespace vex

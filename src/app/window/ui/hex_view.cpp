/*
 * Shows a HexDump as coloured rows and keeps the page in step with it. A change in the dump starts
 * a single-shot timer, whose Flush refits the scroll bar, repaints the rows and renews the row
 * count. Rows carry the dump's own numbers, from First() up to but not including End(), while the
 * scroll bar counts from 0 at First(). A search leaves its match in two places: last_ tells the
 * next search where to go on, and the rows view holds its own copy for the colouring. Recording
 * follows the window's visibility.
 */
#include "app/window/ui/hex_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/timings.h"
#include "model/terminal.h"

namespace vex {

namespace {

// Received bytes in the board's colour, sent ones in the keyboard's: told
// apart at a glance, and both readable on white.
const QColor kReceivedColour(0, 0, 160);
const QColor kSentColour(176, 0, 0);
const QColor kStampColour(96, 96, 96);
const QColor kMatchColour(255, 230, 96);

constexpr int kDefaultWidth = 760;
constexpr int kDefaultHeight = 420;

}  // namespace

HexRowsView::HexRowsView(const HexDump& dump, QWidget* parent) : QAbstractScrollArea(parent), dump_(dump) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    setFont(mono);
    viewport()->setFont(mono);
    const QFontMetricsF m(mono);
    // Rounded up so that rows do not overlap, and at least 1 because RowsInSight divides by it.
    rowHeight_ = std::max(1, static_cast<int>(std::ceil(m.height())));
    // The advance with its fraction: a whole-pixel one drifts across 90 columns.
    charWidth_ = std::max<qreal>(1, m.horizontalAdvance(QString(64, QLatin1Char('0'))) / 64);
    ascent_ = static_cast<int>(std::round(m.ascent()));
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(p);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, 0);
}

// Whole rows only: 300 pixels at 14 a row give 21, and the 6 pixels left over are paintEvent's
// extra row. At least 1, however low the viewport is.
int HexRowsView::RowsInSight() const { return std::max(1, viewport()->height() / rowHeight_); }

// The bar's value is a distance from First(): with First() at 100 and the bar at 5, the page
// starts at row 105.
uint64_t HexRowsView::TopRow() const { return dump_.First() + static_cast<uint64_t>(verticalScrollBar()->value()); }

void HexRowsView::Catch() {
    QScrollBar* bar = verticalScrollBar();
    // Read before setRange: a new maximum would make a page that stood at the end look as if it
    // did not, and it would stop following.
    const bool atEnd = bar->value() >= bar->maximum();
    const uint64_t count = dump_.End() - dump_.First();
    // Signed, so a dump shorter than the page gives 0 and not a huge number: 10 rows with 21 in
    // sight make -11, which becomes 0.
    const int max = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(count) - RowsInSight()));
    bar->setRange(0, max);
    bar->setPageStep(RowsInSight());
    if (atEnd) bar->setValue(max);
    viewport()->update();
}

void HexRowsView::SetStamp(HexDump::Stamp stamp) {
    stamp_ = stamp;
    viewport()->update();
}

void HexRowsView::Mark(std::optional<HexDump::Match> match, uint32_t length) {
    match_ = match;
    matchLength_ = length;
    if (match) {
        // A match whose row has left the dump comes out negative here, which counts as out of
        // sight and scrolls to the top. Otherwise the page moves only when the match is outside
        // it, and then leaves two rows above: row 40 with 21 in sight from 0 sets the bar to 38.
        const int64_t row = static_cast<int64_t>(match->row - dump_.First());
        QScrollBar* bar = verticalScrollBar();
        if (row < bar->value() || row >= bar->value() + RowsInSight())
            bar->setValue(static_cast<int>(std::max<int64_t>(0, row - 2)));
    }
    viewport()->update();
}

void HexRowsView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The height decides how many rows fit, so the bar's range is worked out again; a page at the
    // end stays there.
    Catch();
}

void HexRowsView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const uint64_t top = TopRow();
    // One row more than fits whole, for the one cut off by the lower edge; End() bounds it when
    // the dump is short.
    const uint64_t end = std::min<uint64_t>(dump_.End(), top + static_cast<uint64_t>(RowsInSight()) + 1);
    const qreal x0 = 4;
    // Which bytes of the match lie in a row: the match may run on into the next rows.
    uint64_t markRow = 0;
    uint32_t markCol = 0, markLeft = 0;
    // At() is asked for the match's rows below, so a match that starts before First() is not drawn
    // at all.
    if (match_ && match_->row >= dump_.First()) {
        markRow = match_->row;
        markCol = match_->column;
        markLeft = matchLength_;
    }
    // Example with full rows of 16: a match of 20 bytes from row 8, column 14, with the page at
    // row 10. Row 8 takes 2 and row 9 takes 16, so row 10 starts with 2 bytes left at column 0.
    for (uint64_t n = markRow; markLeft > 0 && n < top && n < dump_.End(); ++n) {
        // Rows above the page use up their part of the match.
        const uint32_t here = std::min<uint32_t>(markLeft, dump_.At(n).count - markCol);
        markLeft -= here;
        markCol = 0;
        markRow = n + 1;
    }
    for (uint64_t n = top; n < end; ++n) {
        const HexDump::Row& r = dump_.At(n);
        const int y = static_cast<int>(n - top) * rowHeight_;
        // markRow moves on by one with each row marked, so a match that runs over goes on at
        // column 0 of the next row until markLeft is 0.
        if (markLeft > 0 && n == markRow) {
            const uint32_t here = std::min<uint32_t>(markLeft, r.count - markCol);
            for (uint32_t c = markCol; c < markCol + here; ++c) {
                // A byte has three cells in the hex part, of which two are filled, and one cell in
                // the text part. Both fills come before drawText, or they would cover the
                // characters.
                p.fillRect(QRectF(x0 + (HexDump::kHexColumn + 3 * c) * charWidth_, y, 2 * charWidth_, rowHeight_),
                           kMatchColour);
                p.fillRect(QRectF(x0 + (HexDump::kTextColumn + c) * charWidth_, y, charWidth_, rowHeight_),
                           kMatchColour);
            }
            markLeft -= here;
            markCol = 0;
            markRow = n + 1;
        }
        const QString text = QString::fromLatin1(dump_.RowText(n, stamp_));
        p.setPen(kStampColour);
        // The row's text is drawn in two pieces, cut at kOffsetColumn, because each has its own
        // pen. The second starts at that column times the fractional width, which keeps it in line
        // with the match fills. The y given to drawText is the baseline, hence the ascent.
        p.drawText(QPointF(x0, y + ascent_), text.left(HexDump::kOffsetColumn));
        p.setPen(r.direction == HexDump::Direction::Received ? kReceivedColour : kSentColour);
        p.drawText(QPointF(x0 + HexDump::kOffsetColumn * charWidth_, y + ascent_), text.mid(HexDump::kOffsetColumn));
    }
}

HexView::HexView(Terminal& t) : t_(t), dump_(t.tap, t.link, *t.io.clock) {
    setWindowTitle(QStringLiteral("hex view"));
    setWindowFlags(Qt::Window);
    // Closing must only hide the window, since the dump and its rows live in this object. The next
    // attribute keeps this window from counting when Qt decides whether the last one has closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(MakeFindBar());
    rows_ = new HexRowsView(dump_, this);
    layout->addWidget(rows_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("HexStatus"));
    count_ = new QLabel(this);
    auto* foot = new QHBoxLayout;
    foot->addWidget(status_, 1);
    foot->addWidget(count_);
    layout->addLayout(foot);
    resize(kDefaultWidth, kDefaultHeight);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, [this] { CopyAll(); });
    ScheduleFlushes();
    ShowCount();
}

QHBoxLayout* HexView::MakeFindBar() {
    auto* bar = new QHBoxLayout;
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("HexFind"));
    find_->setPlaceholderText(QStringLiteral("find"));
    find_->setAccessibleName(QStringLiteral("find"));  // a placeholder is no name to a screen reader
    mode_ = new QComboBox(this);
    mode_->addItems({QStringLiteral("text"), QStringLiteral("hex")});
    auto* findButton = new QPushButton(QStringLiteral("Find"), this);
    wallClock_ = new QCheckBox(QStringLiteral("wall-clock time"), this);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    bar->addWidget(find_, 1);
    bar->addWidget(mode_);
    bar->addWidget(findButton);
    bar->addSpacing(12);
    bar->addWidget(wallClock_);
    bar->addWidget(copy);
    bar->addWidget(clear);

    connect(find_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(findButton, &QPushButton::clicked, this, [this] { FindNext(); });
    // Another text or mode makes the old position meaningless, so the next search starts at
    // First(). The old match stays coloured until then.
    connect(find_, &QLineEdit::textChanged, this, [this] { last_.reset(); });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { last_.reset(); });
    // rows_ is made after the bar, before any click can come.
    connect(wallClock_, &QCheckBox::toggled, this,
            [this](bool on) { rows_->SetStamp(on ? HexDump::Stamp::WallClock : HexDump::Stamp::SinceConnect); });
    connect(copy, &QPushButton::clicked, this, [this] { CopyAll(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        dump_.Clear();
        last_.reset();
        // The rows view has its own copy of the match, so resetting last_ alone would leave it
        // marked. Flush then shows the emptied page at once, without waiting for the timer.
        rows_->Mark(std::nullopt, 0);
        Flush();
    });
    return bar;
}

// The first change after a flush schedules the next one: at once after a
// quiet frame (an echo shows within the frame), else a frame after the
// last, so a flood repaints the view once a frame, not once per read.
void HexView::ScheduleFlushes() {
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &HexView::Flush);
    sinceFlush_.start();
    dump_.OnChange([this] {
        // A flush is already on its way and will show this change too.
        if (flushTimer_.isActive()) return;
        // With a frame of 16 ms, say, a change 5 ms after the last flush waits 11 ms more. A wait
        // of 0 still goes through the event loop, so Flush never runs inside the dump's callback.
        const qint64 since = sinceFlush_.elapsed();
        flushTimer_.start(since >= kFrameMs ? 0 : static_cast<int>(kFrameMs - since));
    });
}

// The callback uses flushTimer_, which is declared after dump_ and so destroyed before it; the
// callback has to go first.
HexView::~HexView() { dump_.OnChange(nullptr); }

void HexView::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // Taken from isVisible() after the base class has acted, so recording follows the state
    // reached and not the one asked for.
    dump_.SetRecording(isVisible());
    if (!isVisible()) return;
    if (!placed_) {
        placed_ = true;
        // Centred on the first showing only; later showings keep the place the user gave it. On a
        // free area of 1920 by 1080 at the origin, a 760 by 420 window goes to 580, 330.
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    Flush();
}

void HexView::Flush() {
    dump_.TakeChanged();
    // Restarted on every call, also those from showing and Clear, so the next change counts its
    // frame from here. Hidden, the widgets are left as they are; setVisible flushes again on
    // showing.
    sinceFlush_.restart();
    if (!isVisible()) return;
    rows_->Catch();
    ShowCount();
}

void HexView::ShowCount() { count_->setText(QStringLiteral("%1 rows").arg(dump_.End() - dump_.First())); }

bool HexView::FindNext() {
    HexDump::Pattern pattern;
    // Index 1 is "hex", the second item MakeFindBar adds.
    if (mode_->currentIndex() == 1) {
        pattern = HexDump::HexPattern(find_->text().toStdString());
    } else {
        // One byte per character, as the board sends them: é is looked for as E9, not as its two
        // UTF-8 bytes.
        const QByteArray bytes = find_->text().toLatin1();
        pattern.bytes.assign(bytes.begin(), bytes.end());
        if (pattern.bytes.empty()) pattern.error = "no text to find";
    }
    if (!pattern.error.empty()) {
        status_->setText(QString::fromStdString(pattern.error));
        rows_->Mark(std::nullopt, 0);
        return false;
    }
    // The search goes on one column after the last match's start, not after its end, so
    // overlapping matches count: "aa" in "aaa" is found at column 0 and then at 1.
    std::optional<HexDump::Match> from = last_;
    std::optional<HexDump::Match> found =
        from ? dump_.Find(pattern.bytes, from->row, from->column + 1) : dump_.Find(pattern.bytes, dump_.First(), 0);
    // From the top again once the end is passed.
    if (!found && from) found = dump_.Find(pattern.bytes, dump_.First(), 0);
    // When nothing was found this empties last_, and the next search starts from First().
    last_ = found;
    rows_->Mark(found, static_cast<uint32_t>(pattern.bytes.size()));
    if (!found) {
        status_->setText(QStringLiteral("not found"));
        return false;
    }
    const HexDump::Row& r = dump_.At(found->row);
    // The offset is the row's own plus the column, as eight hex digits: a row at 120 with the
    // match in column 5 gives 00000125.
    status_->setText(QStringLiteral("found at %1 offset %2")
                         .arg(r.direction == HexDump::Direction::Received ? QStringLiteral("RX") : QStringLiteral("TX"))
                         .arg(QString::number(r.offset + found->column, 16).rightJustified(8, QLatin1Char('0'))));
    return true;
}

void HexView::CopyAll() {
    // Uses the kind of time the page shows, so the copy reads as the window does. An empty dump
    // leaves the clipboard as it was.
    const std::string text = dump_.Text(rows_->Stamp());
    if (!text.empty()) t_.io.clipboard->SetText(text);
}

}  // namespace vex

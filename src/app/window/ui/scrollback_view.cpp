#include "app/window/ui/scrollback_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "app/window/ui/select_view.h"
#include "model/terminal.h"

namespace vex {

ScrollbackView::ScrollbackView(const Terminal& t, QWidget* parent) : QWidget(parent), t_(t), text_(t) {
    setAccessibleName(QStringLiteral("scrollback"));
    setFocusPolicy(Qt::StrongFocus);
    page_ = new SelectView(t, this);
    page_->setObjectName(QStringLiteral("ScrollbackPage"));
    page_->setFocusPolicy(Qt::StrongFocus);
    page_->onScroll = [this](int rows) { ScrollBy(rows); };
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("ScrollbackBar"));
    bar_->setFocusPolicy(Qt::NoFocus);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_) ScrollTo(text_.FirstRow() + v);
    });

    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("FindBar"));
    findBar_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(findBar_);
    row->setContentsMargins(4, 2, 4, 2);
    auto* findLabel = new QLabel(QStringLiteral("find:"), findBar_);
    row->addWidget(findLabel);
    findEdit_ = new QLineEdit(findBar_);
    findLabel->setBuddy(findEdit_);  // the field's name for a screen reader
    findEdit_->setObjectName(QStringLiteral("FindText"));
    row->addWidget(findEdit_, 1);
    auto* previous = new QPushButton(QStringLiteral("previous"), findBar_);
    auto* next = new QPushButton(QStringLiteral("next"), findBar_);
    for (QPushButton* b : {previous, next}) {
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    findState_ = new QLabel(findBar_);
    row->addWidget(findState_);
    connect(previous, &QPushButton::clicked, this, [this] { FindFromBar(false); });
    connect(next, &QPushButton::clicked, this, [this] { FindFromBar(true); });
    // Typing searches from the page's top, so the first match below shows.
    connect(findEdit_, &QLineEdit::textEdited, this, [this](const QString& s) {
        found_ = ViewCell{0, top_};
        Find(s, true);
    });
    findEdit_->installEventFilter(this);
    connect(findEdit_, &QLineEdit::returnPressed, this,
            [this] { FindFromBar(!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)); });
    findBar_->hide();
    searchSlices_ = new QTimer(this);
    searchSlices_->setInterval(0);
    connect(searchSlices_, &QTimer::timeout, this, [this] { StepSearch(); });
    hide();
}

void ScrollbackView::Place(const QRect& area, int zoom, bool centred) {
    page_->SetZoom(zoom);
    pageLeft_ = centred ? std::max(0, (area.width() - page_->width() - BarWidth()) / 2) : 0;
    setGeometry(area);
    Layout();
}

// What the page leaves of the area is the screen's background, not the
// live screen behind it (painted, not set in the palette, which the bars
// would inherit).
void ScrollbackView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgb(kPalette[t_.screen.DefaultBG & 15].Argb()));
}

int ScrollbackView::BarWidth() const { return bar_->sizeHint().width(); }

void ScrollbackView::resizeEvent(QResizeEvent*) { Layout(); }

// The bar stands right of the page: over the page it would hide column 80.
// The find bar lies over the page's last rows, page and bar wide.
void ScrollbackView::Layout() {
    page_->move(pageLeft_, 0);
    const int barWidth = BarWidth();
    const int findHeight = findBar_->sizeHint().height();
    const int pageHeight = page_->height();
    bar_->setGeometry(pageLeft_ + page_->width(), 0, barWidth, pageHeight - (findBar_->isVisible() ? findHeight : 0));
    findBar_->setGeometry(pageLeft_, pageHeight - findHeight, page_->width() + barWidth, findHeight);
}

void ScrollbackView::Open() {
    atEnd_ = true;
    top_ = LastTop();
    found_.reset();
    page_->ShowText(&text_);
    page_->SetTopRow(top_);
    Layout();
    SyncScrollBar();
    show();
    raise();
    page_->setFocus();
}

void ScrollbackView::Close() {
    CancelSearch();
    findBar_->hide();
    findEdit_->clear();
    findState_->clear();
    found_.reset();
    page_->Close();
    hide();
}

void ScrollbackView::Refresh() {
    if (!isVisible()) return;
    // A page left behind stays on its rows until they drop out of the ring.
    const int64_t top = atEnd_ ? LastTop() : std::max(top_, text_.FirstRow());
    // A page of history only, where it was, shows what it showed: no repaint.
    const bool still = top == top_ && top + kScreenRows <= LastTop();
    top_ = top;
    page_->SetTopRow(top_);
    if (!still) page_->update();
    SyncScrollBar();
}

void ScrollbackView::ScrollTo(int64_t top) {
    top_ = std::clamp(top, text_.FirstRow(), LastTop());
    atEnd_ = top_ == LastTop();
    page_->SetTopRow(top_);
    SyncScrollBar();
}

void ScrollbackView::SyncScrollBar() {
    syncing_ = true;
    const int64_t first = text_.FirstRow();
    bar_->setRange(0, static_cast<int>(LastTop() - first));
    bar_->setPageStep(kScreenRows);
    bar_->setValue(static_cast<int>(top_ - first));
    syncing_ = false;
}

void ScrollbackView::OpenFind() {
    findBar_->show();
    findBar_->raise();
    Layout();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

bool ScrollbackView::Find(const QString& text, bool forward) {
    CancelSearch();
    const uint8_t charset = t_.cell.Font ? t_.cell.Font->Charset() : kCharsetOem;
    needle_ = TextInCharset(text.toStdU16String(), charset);
    const ViewCell from = found_ ? *found_ : ViewCell{0, top_};
    search_ = std::make_unique<TextSearch>(text_, needle_, from, forward);
    if (!search_->Step(kSearchSliceRows)) {
        findState_->setText(QStringLiteral("searching…"));
        searchSlices_->start();
        return false;
    }
    ShowFound();
    return found_.has_value();
}

void ScrollbackView::StepSearch() {
    if (search_ && search_->Step(kSearchSliceRows)) ShowFound();
}

void ScrollbackView::CancelSearch() {
    searchSlices_->stop();
    search_.reset();
}

void ScrollbackView::ShowFound() {
    searchSlices_->stop();
    found_ = search_->Found();
    search_.reset();
    page_->MarkMatches(needle_, found_);
    if (!found_) {
        findState_->setText(needle_.empty() ? QString() : QStringLiteral("not found"));
        return;
    }
    findState_->clear();
    // The match is selected, so Ctrl+C copies what was found.
    page_->Select(*found_, {found_->col + static_cast<int>(needle_.size()) - 1, found_->row});
    // A match off the page brings its row to the page's middle.
    if (found_->row < top_ || found_->row >= top_ + kScreenRows) ScrollTo(found_->row - kScreenRows / 2);
}

bool ScrollbackView::eventFilter(QObject* watched, QEvent* e) {
    if (watched != findEdit_ || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Escape) return false;
    if (e->type() == QEvent::KeyRelease && !key->isAutoRepeat() && onEscape) onEscape();
    return true;
}

void ScrollbackView::FindFromBar(bool forward) { Find(findEdit_->text(), forward); }

void ScrollbackView::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->matches(QKeySequence::Find)) return OpenFind();
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return;  // the find bar's own (next, or previous with Shift); never the window's
        case Qt::Key_F3:
            if (findBar_->isVisible()) FindFromBar(!shift);
            return;
        case Qt::Key_PageUp: return ScrollBy(-kScreenRows);
        case Qt::Key_PageDown: return ScrollBy(kScreenRows);
        case Qt::Key_Up: return ScrollBy(-1);
        case Qt::Key_Down: return ScrollBy(1);
        // In the find bar they move its cursor and never come here.
        case Qt::Key_Home: return ScrollTo(text_.FirstRow());
        case Qt::Key_End: return ScrollTo(LastTop());
        default: break;
    }
    // Escape and the rest are the window's, which sends nothing meanwhile.
    e->ignore();
}

}  // namespace vex

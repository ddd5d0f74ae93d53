#include "app/window/ui/form2.h"

#include <QFont>
#include <algorithm>
#include <QScreen>
#include <QScrollBar>
#include <QHideEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextCursor>

#include "model/trace_line.h"
#include "session/setup/settings.h"

namespace vex {

namespace {

constexpr int kClientWidth = 241;
constexpr int kClientHeight = 153;
constexpr int kLabelHeight = 13;
constexpr int kListTop = 16;
// Small enough for a corner of the screen, large enough to read a line.
constexpr int kMinWidth = 120;
constexpr int kMinHeight = 64;

QString Glyphs(std::string_view line) {
    QString s(static_cast<qsizetype>(line.size()), Qt::Uninitialized);
    QChar* out = s.data();
    for (char c : line) *out++ = QChar(TraceGlyph(static_cast<uint8_t>(c)));
    return s;
}

}  // namespace

TForm2::TForm2(TraceLineList& list) : Label1(this), RichEdit1(this), list_(list) {
    setWindowTitle(QStringLiteral("VT and GFX  Commands"));
    // A dialog frame with move, resize and close: no minimise, no maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing hides; and a trace window left open must not keep the program
    // alive once the main window has closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kClientWidth, kClientHeight);

    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(11);
    Label1.setObjectName(QStringLiteral("Label1"));
    Label1.setFont(mono);
    Label1.setGeometry(0, 0, kClientWidth, kLabelHeight);

    RichEdit1.setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1.setAccessibleName(QStringLiteral("command window"));  // the menu's name for it
    RichEdit1.setGeometry(0, kListTop, kClientWidth, kClientHeight - kListTop);
    RichEdit1.setReadOnly(true);
    RichEdit1.setUndoRedoEnabled(false);
    RichEdit1.setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The first change after a flush posts the next one: a burst inside one
    // pump tick becomes one edit of the view when the event loop comes round.
    list_.OnChange([this] { QMetaObject::invokeMethod(this, &TForm2::Flush, Qt::QueuedConnection); });
    list_.SetShown(false);
    // Whatever the list already holds is this view's to show.
    list_.ForgetCopy();
}

TForm2::~TForm2() {
    if (isVisible()) SaveSize();
    list_.OnChange(nullptr);
    list_.SetShown(false);
}

void TForm2::setVisible(bool visible) {
    QWidget::setVisible(visible);
    list_.SetShown(isVisible());
    // What was added while hidden (the separators) shows at once.
    if (isVisible()) Flush();
}

void TForm2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (placed_ || e->spontaneous()) return;
    placed_ = true;
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TForm2::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Label1.setGeometry(0, 0, width(), kLabelHeight);
    RichEdit1.setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
}

void TForm2::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) SaveSize();
}

void TForm2::RememberSizeIn(SettingsStore* store) {
    sizeStore_ = store;
    if (!store) return;
    if (const std::optional<WindowSize> size = TraceWindowSizeFromSettings(*store)) {
        resize(std::max(size->width, kMinWidth), std::max(size->height, kMinHeight));
        savedSize_ = this->size();
    }
}

// Written only when it changed: most hidings leave the size as it was.
void TForm2::SaveSize() {
    if (!sizeStore_ || size() == savedSize_) return;
    savedSize_ = size();
    SaveTraceWindowSize(*sizeStore_, {width(), height()});
}

void TForm2::Flush() {
    if (!isVisible() || !list_.Pending()) return;
    const TraceLineList::Changes c = list_.TakeChanges();
    if (c.status) {
        const std::string_view status = list_.Status();
        Label1.setText(QString::fromLatin1(status.data(), static_cast<qsizetype>(status.size())));
    }
    QTextCursor edit(RichEdit1.document());
    if (c.dropFront > 0 && c.dropFront >= viewLines_) {
        // Nothing the view holds survives (a burst): the new lines replace it all.
        edit.select(QTextCursor::Document);
        viewLines_ = 0;
    } else if (c.dropFront > 0) {
        edit.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(c.dropFront));
        edit.removeSelectedText();
        viewLines_ -= c.dropFront;
        edit.movePosition(QTextCursor::End);
    } else {
        edit.movePosition(QTextCursor::End);
    }
    const size_t count = list_.Count();
    if (c.firstNew < count) {
        QString text;
        for (size_t i = c.firstNew; i < count; ++i) {
            // A line after one the view already holds starts a new block.
            if (i > c.firstNew || viewLines_ > 0) text += QLatin1Char('\n');
            text += Glyphs(list_.Line(i));
        }
        edit.insertText(text);
        viewLines_ += count - c.firstNew;
    } else if (edit.hasSelection()) {
        edit.removeSelectedText();
    }
    if (c.scroll) RichEdit1.verticalScrollBar()->setValue(RichEdit1.verticalScrollBar()->maximum());
}

}  // namespace vex

// The scrollback view: the history and the live screen on one page of 24
// rows over the text layer, drawn by the select-and-copy view's own page
// (SelectView) in the text's colours. The wheel, PageUp/PageDown, Home/End,
// the arrows and the scroll bar move through it; Ctrl+F opens a find bar
// (Enter or F3 next, Shift with them previous) that marks the matches, and
// searches a deep history a slice per pass of the event loop; the
// mouse selects and Ctrl+C copies. The window closes it on Escape and sends
// nothing to the port while it is open. Bytes that arrive meanwhile are
// taken as always; the page follows them only while it stands at the end.
// GUI thread.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "texttools/scrollback_text.h"
#include "texttools/text_search.h"

class QLabel;
class QLineEdit;
class QScrollBar;
class QTimer;

namespace vex {

class SelectView;
class Terminal;

class ScrollbackView final : public QWidget {
public:
    ScrollbackView(const Terminal& t, QWidget* parent);

    // Shown at the end (the screen as it stands), with the focus.
    void Open();
    void Close();
    // After bytes were taken: the page follows the end if it stood there,
    // and shows the screen's rows as they are now.
    void Refresh();
    // The view over area (the window's below the status row): the page at
    // a zoom at its top, left or centred, with the scroll bar beside it.
    void Place(const QRect& area, int zoom, bool centred);
    int BarWidth() const;

    // The page's first row, and whether it stands at the end.
    int64_t TopRow() const { return top_; }
    bool AtEnd() const { return atEnd_; }
    void ScrollTo(int64_t top);
    void ScrollBy(int64_t rows) { ScrollTo(top_ + rows); }
    // Ctrl+F, and a search for text as the find bar runs it.
    void OpenFind();
    // Starts the search and reads its first slice: true when that found
    // it; a search it did not finish goes on a slice per event-loop pass.
    bool Find(const QString& text, bool forward);
    bool Searching() const { return search_ != nullptr; }
    SelectView* Page() const { return page_; }
    // Escape released in the find bar, which keeps it from the window.
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int64_t LastTop() const { return text_.ScreenRow(); }
    void SyncScrollBar();
    void Layout();
    void FindFromBar(bool forward);
    // One slice of the search under way; its outcome once it is over.
    void StepSearch();
    void ShowFound();
    void CancelSearch();

    const Terminal& t_;
    ScrollbackText text_;
    SelectView* page_ = nullptr;
    QScrollBar* bar_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findState_ = nullptr;
    int64_t top_ = 0;
    int pageLeft_ = 0;  // where the page stands in the view
    bool atEnd_ = true;
    bool syncing_ = false;
    std::optional<ViewCell> found_;
    std::unique_ptr<TextSearch> search_;  // the search under way, if any
    std::string needle_;                  // what it looks for, in the font's charset
    QTimer* searchSlices_ = nullptr;      // steps it between the window's events
};

}  // namespace vex

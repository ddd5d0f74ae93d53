// The views that show the screen's text as text: Memo1, the select-and-copy
// view, a snapshot of the screen's characters black on silver, and the
// scrollback view's page, the history and the live screen in their own
// colours. Both lie exactly over the text layer, each character over a
// cell, drawn by the text layer's own cell painter at the window's zoom.
// The mouse selects (press and drag, double click a word); Ctrl+C or
// Ctrl+Insert copies, and a selection made with the mouse becomes the
// primary selection. The window closes Memo1 on Enter or Escape. GUI thread.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "texttools/select_text.h"

namespace vex {

class Clipboard;
class Terminal;

class SelectView final : public QWidget {
public:
    SelectView(const Terminal& t, QWidget* parent);

    // Item8Click: the snapshot taken, sized to the text layer, shown.
    void Open();
    // The view emptied, disabled and hidden.
    void Close();

    // The scrollback's page: rows of text from its top row on, in the
    // text's own colours; the select-and-copy snapshot is the default.
    void ShowText(const ViewText* text);
    void SetTopRow(int64_t row);
    int64_t TopRow() const { return top_; }
    // Matches of needle are marked; current, when set, is the found one.
    void MarkMatches(std::string needle, std::optional<ViewCell> current);

    // Screen pixels per layer pixel; the view's size follows.
    void SetZoom(int zoom);

    // The selection as text, empty when nothing is selected.
    std::string Selection() const;
    void SelectAll();
    // Cells a to b selected, as if by the mouse (a found match).
    void Select(ViewCell a, ViewCell b);
    // Ctrl+C: the selection to the clipboard.
    void Copy();

    // The page's first visible row moved (the wheel).
    std::function<void(int rows)> onScroll;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // The finished selection becomes the primary selection.
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    ViewCell CellAtPoint(const QPoint& p) const;
    // What is selected, as the primary selection; nothing when nothing is.
    void OfferSelection();
    void FitSize();
    bool Selected(int col, int64_t row) const;

    const Terminal& t_;
    ViewLines lines_;
    SnapshotText snapshot_{lines_};
    const ViewText* text_ = &snapshot_;
    int64_t top_ = 1;
    int zoom_ = 1;
    std::string needle_;
    std::optional<ViewCell> current_;
    ViewCell anchor_{0, 0};
    ViewCell end_{0, 0};
    bool selecting_ = false;
    int wheelRest_ = 0;
};

}  // namespace vex

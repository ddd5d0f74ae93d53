// Memo1, the select-and-copy view: a snapshot of the screen's characters
// laid exactly over the text layer, each over its cell in the cell font,
// black on silver. The mouse selects (press and drag, double click a word,
// triple click a line); Ctrl+C or Ctrl+Insert copies; the window closes it
// on Enter or Escape. What arrives meanwhile goes to the text layer below.
// GUI thread.
#pragma once

#include <QWidget>

#include "texttools/select_text.h"

namespace vex {

class Clipboard;
class Terminal;

class SelectView final : public QWidget {
public:
    SelectView(Terminal& t, QWidget* parent);

    // Item8Click: the snapshot taken, sized to the text layer, shown.
    void Open();
    // The view emptied, disabled and hidden.
    void Close();

    // The selection as text, empty when nothing is selected.
    std::string Selection() const;
    void SelectAll();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // The finished selection becomes the primary selection.
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    ViewCell CellAtPoint(const QPoint& p) const;
    void Copy();
    // What is selected, as the primary selection; nothing when nothing is.
    void OfferSelection();

    Terminal& t_;
    ViewLines lines_;
    ViewCell anchor_{0, 0};
    ViewCell end_{0, 0};
    bool selecting_ = false;
};

}  // namespace vex

// The trace window: every decided escape sequence and graphics command under
// its running number, with the interpreter summary above the list. A thin
// view of a TraceLineList that exists before it; made hidden at start-up,
// shown by the main window's "command window" entry, and only hidden when
// closed, never destroyed. It can be resized; the size it had when it was
// hidden (or when the program ended) comes back at the next start. GUI thread.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "model/trace_line_list.h"

namespace vex {

class SettingsStore;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TraceLineList& list);
    ~TForm2() override;

    // Showing tells the list whether to record: hidden, nothing is counted.
    void setVisible(bool visible) override;

    // Brings Label1 and the list view up to the lines and status kept in
    // the list: runs once after a burst, not once per line.
    void Flush();

    // The size is kept in store: taken from it now, written back on hiding.
    void RememberSizeIn(SettingsStore* store);

    QLabel Label1;
    QPlainTextEdit RichEdit1;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TraceLineList& list_;
    size_t viewLines_ = 0;  // lines RichEdit1 holds
    bool placed_ = false;
    SettingsStore* sizeStore_ = nullptr;
    QSize savedSize_;
    void SaveSize();
};

}  // namespace vex

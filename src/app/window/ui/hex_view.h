// The hex view window: every byte received and sent as it passes the port,
// 16 a row with time, direction, offset, hex and printable columns, received
// and sent in their own colours. A thin view of a HexDump: made on first
// showing, it records only while shown (the port tap is left alone while it
// is hidden) and paints the rows in sight only, at most once a frame while
// bytes come. A find bar searches text or hex, Copy puts the whole dump
// on the clipboard as text. Closing hides it; the rows stay. GUI thread.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "texttools/hex_dump.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vex {

class Terminal;

// The rows' page: a scroll area that paints the rows in sight.
class HexRowsView final : public QAbstractScrollArea {
public:
    explicit HexRowsView(const HexDump& dump, QWidget* parent);
    // After rows were added: the scroll bar follows, and so does the page
    // if it stood at the end.
    void Catch();
    void SetStamp(HexDump::Stamp stamp);
    HexDump::Stamp Stamp() const { return stamp_; }
    // The match marked, and brought into sight.
    void Mark(std::optional<HexDump::Match> match, uint32_t length);
    int RowHeight() const { return rowHeight_; }
    // The first row in sight, by the dump's numbering.
    uint64_t TopRow() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int RowsInSight() const;
    const HexDump& dump_;
    HexDump::Stamp stamp_ = HexDump::Stamp::SinceConnect;
    std::optional<HexDump::Match> match_;
    uint32_t matchLength_ = 0;
    int rowHeight_ = 14;
    qreal charWidth_ = 7;
    int ascent_ = 11;
};

class HexView final : public QWidget {
    Q_OBJECT
public:
    explicit HexView(Terminal& t);
    ~HexView() override;

    // Shown: recording; hidden: the tap is let go.
    void setVisible(bool visible) override;

    // Rows come up to date with the dump; at most once a frame.
    void Flush();
    // The find bar's search from just after the last match (or the top);
    // false with the reason (bad hex, not found) in the status line.
    bool FindNext();
    // Copy: the whole dump as text to the clipboard.
    void CopyAll();

    HexDump& Dump() { return dump_; }
    HexRowsView* Rows() const { return rows_; }
    QLineEdit* FindText() const { return find_; }
    QComboBox* FindMode() const { return mode_; }  // "text" or "hex"
    QLabel* Status() const { return status_; }

private:
    // The find bar's controls, wired, in one row; the flush schedule.
    QHBoxLayout* MakeFindBar();
    void ScheduleFlushes();
    void ShowCount();
    Terminal& t_;
    HexDump dump_;
    HexRowsView* rows_ = nullptr;
    QLineEdit* find_ = nullptr;
    QComboBox* mode_ = nullptr;
    QCheckBox* wallClock_ = nullptr;
    QLabel* status_ = nullptr;  // what the last search found, or why it could not
    QLabel* count_ = nullptr;   // how many rows are held
    std::optional<HexDump::Match> last_;
    bool placed_ = false;
    QTimer flushTimer_;  // the next repaint, at most one a frame
    QElapsedTimer sinceFlush_;
};

}  // namespace vex

// The hint over the empty screen of a window that has not been used yet:
// what to do first, centred over the black. It is painted by a widget of
// its own above the layers, so no cell, reply or log byte changes, and it
// goes for good at the first connection, received byte or key. GUI thread.
#pragma once

#include <QString>
#include <QWidget>

namespace vex {

class Terminal;

class FirstWindowHint final : public QWidget {
public:
    // The hint's text, as the window shows it.
    static QString Text();

    explicit FirstWindowHint(QWidget* parent);
    // Hides the hint for good once the terminal is or was connected or has
    // bytes; cheap enough for every tick.
    void Follow(const Terminal& t);
    // A key was pressed: the user has found the window.
    void Dismiss();
    bool Dismissed() const { return dismissed_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool dismissed_ = false;
};

}  // namespace vex

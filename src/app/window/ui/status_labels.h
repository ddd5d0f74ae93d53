// The status row of the main window: the eight labels along its top edge,
// Label1..Label8, and the window's caption, filled from the status view the
// 15 ms tick leaves. GUI thread. Apply sets only what differs from what the
// widgets already show, so an idle tick repaints nothing.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "session/status/status_line.h"

namespace vex {

class CachedLabel;

class StatusLabels {
public:
    // The labels become children of window, placed as at start-up.
    explicit StatusLabels(QWidget* window);

    // Copies view onto the labels, the window title and the window's icon
    // text (what a task bar shows for it); returns how many properties it
    // had to change.
    int Apply(const StatusView& view);

    // n is 1..8.
    QLabel* Label(int n) const;
    // The labels' height: the screen starts 2 pixels below it.
    static constexpr int kHeight = 14;

private:
    QWidget* window_;
    std::array<CachedLabel*, 8> labels_{};
    StatusView shown_;
};

}  // namespace vex

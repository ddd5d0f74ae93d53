// The one QApplication of the widget test binary, made on first need (run
// with QT_QPA_PLATFORM=offscreen).
#pragma once

#include <QApplication>

namespace vex::test {

inline void EnsureWidgetApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("vexlume_ui_tests"), nullptr};
    // Never destroyed: torn down among the exit handlers it would outlive
    // Qt's own statics and crash.
    new QApplication(argc, argv);
}

// The first member of a fixture that holds widgets, so the application
// exists before any of them.
struct WidgetApp {
    WidgetApp() { EnsureWidgetApp(); }
};

}  // namespace vex::test

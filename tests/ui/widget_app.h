// The one QApplication of the widget test binary, made on first need (run
// with QT_QPA_PLATFORM=offscreen).
#pragma once

#include <QApplication>

namespace vex::test {

inline void EnsureWidgetApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("vexlume_ui_tests"), nullptr};
    static QApplication app(argc, argv);
}

}  // namespace vex::test

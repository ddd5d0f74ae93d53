// The one QGuiApplication of the test binary, made on first need: fonts
// drawn through Qt need one (tests run with QT_QPA_PLATFORM=offscreen).
#pragma once

#include <QGuiApplication>

namespace vex::test {

inline void EnsureGuiApp() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("vexlume_tests"), nullptr};
    static QGuiApplication app(argc, argv);
}

}  // namespace vex::test

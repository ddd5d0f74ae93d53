// The one QApplication of the benchmark program's widget benchmarks, made by
// the first that needs it, offscreen unless a platform is named.
#pragma once

#include <QApplication>

namespace vex {

inline void EnsureApp() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("vexlume_bench"), nullptr};
    new QApplication(argc, argv);  // never destroyed, as in the widget tests
}

}  // namespace vex

// Turns a Qt key event into the terminal's KeyEvent; called by the main
// window's key handlers on the GUI thread.
#pragma once

#include <QKeyEvent>
#include <string_view>

#include "input/key_map.h"

namespace vex {

inline KeyEvent ToKeyEvent(const QKeyEvent& e) {
    KeyEvent k;
    k.key = e.key();
    k.modifiers = e.modifiers();
    const QString text = e.text();
    k.text = KeyTextBytes(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
    k.autoRepeat = e.isAutoRepeat();
    k.release = e.type() == QEvent::KeyRelease;
    k.nativeScanCode = e.nativeScanCode();
    k.timestamp = e.timestamp();
    return k;
}

}  // namespace vex

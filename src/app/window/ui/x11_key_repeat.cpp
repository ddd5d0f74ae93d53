#include "app/window/ui/x11_key_repeat.h"

#include <QGuiApplication>
#include <cstdlib>

#if VEXLUME_HAVE_XCB_XKB
#include <xcb/xcb.h>
// The C header names a field "explicit"; this file uses none of them.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#endif

namespace vex {

bool UseDetectableAutoRepeat() {
#if VEXLUME_HAVE_XCB_XKB && QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // Qt has set up XKB on its connection already, which this request needs.
    constexpr uint32_t kFlag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* r = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, kFlag, kFlag, 0, 0, 0), nullptr);
    const bool granted = r && (r->supported & kFlag) && (r->value & kFlag);
    std::free(r);
    return granted;
#else
    return false;
#endif
}

}  // namespace vex

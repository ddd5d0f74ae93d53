/*
 * Makes a short-lived xcb connection and reports whether it came up without error.
 */
#include "app/window/ui/x11_display_probe.h"

#if VEXLUME_HAVE_XCB_XKB
#include <xcb/xcb.h>
#endif

namespace vex {

bool X11DisplayAnswers(const char* display) {
#if VEXLUME_HAVE_XCB_XKB
    xcb_connection_t* c = xcb_connect(display, nullptr);
    // xcb_connect returns an object even on failure, so the error state decides.
    const bool answered = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return answered;
#else
    (void)display;
    return false;
#endif
}

}  // namespace vex

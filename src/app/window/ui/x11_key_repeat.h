// Asks the X server to report a held key as presses only, with one release
// at the end (XKB's detectable auto-repeat), instead of a release and press
// pair per repeat that Qt must tell from a real stroke. GUI thread, once,
// after the application is made.
#pragma once

namespace vex {

// True when the server agreed; false on other platforms, on a server
// without the extension, or in a build without xcb-xkb.
bool UseDetectableAutoRepeat();

}  // namespace vex

// Whether an X display answers: a connection made and closed again, the
// way any X client starts. The window program asks it when Qt's own
// connection failed, to tell a display that is not there from one that
// turned a connection away for a moment.
#pragma once

namespace vex {

// True when a connection to the display (a name such as ":1", or null for
// $DISPLAY) completed its set-up; false too in a build without xcb.
bool X11DisplayAnswers(const char* display);

}  // namespace vex

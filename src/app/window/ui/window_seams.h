// The operating system behind the window's terminal, one object per seam:
// the monotonic clock, the serial or network port, the window-modal message
// box, the bell, the settings file (or a profile in it), the clipboard, the
// log file, udev's device notices and the calendar. Made for one window and
// handed to its Terminal as Seams; outlives it. GUI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/port_device.h"
#include "seams/seams.h"

class QWidget;

namespace vex {

struct WindowSeams {
    // window: the message box's parent; profile: the settings of that
    // profile over the main ones, or empty for the main settings alone.
    WindowSeams(QWidget* window, const std::string& profile);
    ~WindowSeams();
    WindowSeams(const WindowSeams&) = delete;
    WindowSeams& operator=(const WindowSeams&) = delete;

    // Every seam, with the trace window's list as the trace.
    Seams For(TraceSink* trace) const;

    std::unique_ptr<TickSource> ticks;
    std::unique_ptr<PortDevice> device;
    std::unique_ptr<MessageBox> messages;
    std::unique_ptr<Beeper> beeper;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<LogSink> log;
    std::unique_ptr<DeviceNotifier> devices;
    std::unique_ptr<WallClock> clock;
};

}  // namespace vex

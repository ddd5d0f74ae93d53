// The seams through which a terminal reaches the world, all in one record.
// Every member points at a do-nothing object until the builder says
// otherwise, so no seam is ever null; builders name only what they supply:
//
//     Seams{.ticks = &clock, .device = &port, .messages = &box}
//
// Borrowed, never owned: whoever builds the terminal keeps them alive.
#pragma once

#include "seams/beeper.h"
#include "seams/clipboard.h"
#include "seams/device_notifier.h"
#include "seams/log_sink.h"
#include "seams/message_box.h"
#include "seams/serial_device.h"
#include "seams/settings_store.h"
#include "seams/tick_source.h"
#include "seams/trace_sink.h"
#include "seams/wall_clock.h"

namespace vex {

// The do-nothing objects are stateless, so one of each serves every terminal.
namespace nulls {
inline StoppedClock ticks;
inline NoSerialDevice device;
inline NoMessageBox messages;
inline HiddenTrace trace;
inline SilentBeeper beeper;
inline NoLog log;
inline NoClipboard clipboard;
inline NoSettings settings;
inline NoDeviceNotifier devices;
inline EpochClock clock;
}  // namespace nulls

struct Seams {
    TickSource* ticks = &nulls::ticks;
    SerialDevice* device = &nulls::device;
    MessageBox* messages = &nulls::messages;
    TraceSink* trace = &nulls::trace;
    Beeper* beeper = &nulls::beeper;
    LogSink* log = &nulls::log;
    Clipboard* clipboard = &nulls::clipboard;
    SettingsStore* settings = &nulls::settings;
    DeviceNotifier* devices = &nulls::devices;
    WallClock* clock = &nulls::clock;  // the calendar, for times people read
};

}  // namespace vex

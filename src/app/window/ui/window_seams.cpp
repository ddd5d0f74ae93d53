/*
 * Picks the concrete class behind each interface and owns the objects, while For lends them out as
 * plain pointers. The trace sink alone comes from outside.
 */
#include "app/window/ui/window_seams.h"

#include "app/window/ui/qt_message_box.h"
#include "platform/audio_beeper.h"
#include "platform/file_log_sink.h"
#include "platform/file_settings_store.h"
#include "platform/qt_clipboard.h"
#include "platform/system_tick_source.h"
#include "platform/system_wall_clock.h"
#include "platform/udev_device_notifier.h"
#include "session/setup/profiles.h"

namespace vex {

namespace {

// An empty name opens the main settings directly; otherwise OpenProfile gets the main file's
// default path together with the profile's name.
std::unique_ptr<SettingsStore> SettingsFor(const std::string& profile) {
    if (profile.empty()) return std::make_unique<FileSettingsStore>();
    return OpenProfile(FileSettingsStore::DefaultPath(), profile);
}

}  // namespace

WindowSeams::WindowSeams(QWidget* window, const std::string& profile)
    : ticks(std::make_unique<SystemTickSource>()),
      device(std::make_unique<PortDevice>()),
      messages(std::make_unique<QtMessageBox>(window)),
      beeper(std::make_unique<AudioBeeper>()),
      settings(SettingsFor(profile)),
      clipboard(std::make_unique<QtClipboard>()),
      log(std::make_unique<FileLogSink>()),
      devices(std::make_unique<UdevDeviceNotifier>()),
      clock(std::make_unique<SystemWallClock>()) {}

WindowSeams::~WindowSeams() = default;

// Nothing changes hands: the pointers last only as long as this object, and trace must be kept
// alive by the caller. Each call returns the same objects, so two results share one port and one
// settings store.
Seams WindowSeams::For(TraceSink* trace) const {
    return Seams{.ticks = ticks.get(),
                 .device = device.get(),
                 .messages = messages.get(),
                 .trace = trace,
                 .beeper = beeper.get(),
                 .log = log.get(),
                 .clipboard = clipboard.get(),
                 .settings = settings.get(),
                 .devices = devices.get(),
                 .clock = clock.get()};
}

}  // namespace vex

// A terminal wired to fakes: a manual tick, a recording port, message box,
// trace, bell and log, and a FakeCellFont of 8 x 12 cells unless told otherwise.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "doubles/fake_font.h"
#include "doubles/fake_serial_device.h"
#include "doubles/recording_seams.h"
#include "model/terminal.h"
#include "seams/manual_tick_source.h"
#include "session/receive/receive_pump.h"
#include "session/setup/bring_up.h"
#include "text/text_screen.h"

namespace vex::test {

struct TestTerminal {
    explicit TestTerminal(int cellWidth = 8, int cellHeight = 12, bool autoSize = true)
        : t(Seams{.ticks = &ticks,
                  .device = &device,
                  .messages = &messages,
                  .trace = &trace,
                  .beeper = &beeper,
                  .log = &log,
                  .clipboard = &clipboard,
                  .settings = &settings,
                  .devices = &devices,
                  .clock = &wallClock}) {
        BringUp(t, CellChoice{.font = std::make_shared<FakeCellFont>(cellWidth, cellHeight),
                              .autoSize = autoSize,
                              .manualWidth = cellWidth});
    }

    // A manual cell of the given width around the fixture's font; the layers
    // are rebuilt and cleared as a font change does.
    void UseCellWidth(int width) {
        ChangeCells(t, CellChoice{.font = t.cell.Font, .autoSize = false, .manualWidth = width});
    }

    void GoOnline() { t.link.Attach(); }
    // Puts bytes into the ring as the port polling would; returns how many
    // found room (the ring holds 65,535).
    size_t Receive(std::string_view bytes) {
        return t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Receives and pumps until every byte is taken, a ring at a time.
    void Feed(std::string_view bytes) {
        while (!bytes.empty()) {
            bytes.remove_prefix(Receive(bytes));
            while (!t.rx.Empty()) Timer2Timer(t);
        }
    }
    std::string Row(int row) const {
        return std::string(reinterpret_cast<const char*>(t.screen.ScreenText.Row(row)), kScreenCols);
    }
    // The row's text without trailing blanks.
    std::string Text(int row) const {
        std::string s = Row(row);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    uint32_t Pixel(int x, int y) { return t.text.Sync(t.screen.ScreenText).pixel(x, y); }

    ManualTickSource ticks{1000};
    FakeSerialDevice device;
    RecordingMessageBox messages;
    RecordingTrace trace;
    RecordingBeeper beeper;
    RecordingLog log;
    FakeClipboard clipboard;
    MemorySettings settings;
    FakeDeviceNotifier devices;
    ManualWallClock wallClock;
    Terminal t;
};

}  // namespace vex::test

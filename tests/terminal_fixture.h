// A terminal wired to fakes: a manual tick, a recording port, message box,
// trace, bell and log, and a FakeCellFont of 8 x 12 cells unless told otherwise.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/receive_pump.h"
#include "core/terminal.h"
#include "fake_font.h"
#include "fake_serial_device.h"
#include "graphics/gfx_actions.h"
#include "terminal/text_screen.h"

namespace vex::test {

struct TestTerminal {
    explicit TestTerminal(int cellWidth = 8, int cellHeight = 12, bool autoSize = true)
        : t(Seams{&ticks, &device, &messages, &trace, &beeper, &log}) {
        t.Cursor.Font = std::make_shared<FakeCellFont>(cellWidth, cellHeight);
        t.Cursor.AutoSize = autoSize;
        t.Cursor.FitToFont();
        t.Cursor.Width = cellWidth;
        SetUpTextLayer(t);
        GfxSetUp(t);
        ClearArea(t, 1, 1, 80, 24);
        GotoXY(t, 1, 1);
        t.st.CursorTouched = 0;
    }

    // A manual cell of the given width around the fixture's font; the layer
    // is rebuilt and cleared as a font change does.
    void UseCellWidth(int width) {
        t.Cursor.Width = width;
        SetUpTextLayer(t);
        ClearArea(t, 1, 1, 80, 24);
    }

    void GoOnline() {
        t.st.CommHandle = 3;
        t.st.CommState = kOnline;
    }
    // Puts bytes into the ring as the port polling would.
    void Receive(std::string_view bytes) {
        for (char c : bytes) {
            t.st.RxRing[t.st.RxHead] = static_cast<uint8_t>(c);
            t.st.RxHead = (t.st.RxHead + 1) & kRingMask;
        }
    }
    // Receives and pumps until the ring is empty.
    void Feed(std::string_view bytes) {
        Receive(bytes);
        while (t.st.RxHead != t.st.RxTail) Timer2Timer(t);
    }
    std::string Row(int row) const {
        return std::string(reinterpret_cast<const char*>(t.st.ScreenText.Row(row)), kScreenCols);
    }
    // The row's text without trailing blanks.
    std::string Text(int row) const {
        std::string s = Row(row);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    uint32_t Pixel(int x, int y) { return t.text.Sync(t.st.ScreenText).pixel(x, y); }

    ManualTickSource ticks{1000};
    FakeSerialDevice device;
    RecordingMessageBox messages;
    RecordingTrace trace;
    RecordingBeeper beeper;
    RecordingLog log;
    Terminal t;
};

}  // namespace vex::test
